// What each vector path of the support library buys: every function that
// has one timed with vector paths on and off (platform/VectorPaths.h), in
// turn on the same text, warm, by processor time. The ratio printed is
// vector/plain: below 1 the vector path pays; a path near 1 would be code
// that does not pay for itself.
//   vector_paths_bench [--rounds=N] [--kib=N]
#include "ResourceHelper.h"
#include "platform/VectorPaths.h"

#include "PairedRuns.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>

namespace {

// A text of aUnits units drawn from aAlphabet.
QString textOf(const std::u16string &aAlphabet, qsizetype aUnits, unsigned aSeed) {
  std::mt19937 random(aSeed);
  QString text(aUnits, Qt::Uninitialized);
  for (QChar &c : text)
    c = QChar(aAlphabet[random() % aAlphabet.size()]);
  return text;
}

// Seconds per call of aCall, over aCalls calls, with vector paths aVector.
double secondsPerCall(bool aVector, const std::function<void()> &aCall, int aCalls) {
  platform::UseVectorPaths(aVector);
  const double start = ThreadCpuSeconds();
  for (int i = 0; i < aCalls; ++i)
    aCall();
  const double seconds = (ThreadCpuSeconds() - start) / aCalls;
  platform::UseVectorPaths(true);
  return seconds;
}

} // namespace

int main(int argc, char **argv) {
  int rounds = 15;
  qsizetype kib = 1024;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--rounds=", 9) == 0)
      rounds = std::max(1, std::atoi(argv[i] + 9));
    else if (std::strncmp(argv[i], "--kib=", 6) == 0)
      kib = std::max(1, std::atoi(argv[i] + 6));
  }
  const qsizetype units = kib * 512; // UTF-16 units of kib KiB
  std::mt19937 random(7);
  QByteArray bytes(kib * 1024, Qt::Uninitialized);
  for (char &b : bytes)
    b = static_cast<char>(random());
  const QString base64 = TResourceHelper::EncodeBase64(bytes.constData(), static_cast<quint32>(bytes.size()));
  const QString prose = textOf(u"abcdefghijklmnopqrstuvwxyz ABCDEFGHIJ0123456789.,", units, 1);
  const QString markup = textOf(u"abcdefgh<>&\" ", units, 2);
  const QString words = textOf(u"abcdefgh äöüé€ 0123-_.!", units, 3);
  const QString controls = textOf(u"\x01\x02\x08\x09\x0a\x1f", units, 4);
  const QString mixed = textOf(u"abcdefgh\"\\\x09\x0a\x01 äé", units, 5);

  volatile qsizetype sink = 0;
  const struct {
    const char *label;
    std::function<void()> call;
  } cases[] = {
      {"Base64 encode (AVX2)", [&] { sink = TResourceHelper::EncodeBase64(bytes.constData(), quint32(bytes.size())).size(); }},
      {"Base64 decode (AVX2)", [&] { sink = TResourceHelper::DecodeBase64(base64).size(); }},
      {"URL encode, words (AVX2 count)", [&] { sink = TResourceHelper::URLEncode(words).size(); }},
      {"URL encode, prose (AVX2 count)", [&] { sink = TResourceHelper::URLEncode(prose).size(); }},
      {"HTML encode, prose (SSE2)", [&] { sink = TResourceHelper::HTMLEncode(prose + u'<').size(); }},
      {"HTML encode, markup (SSE2)", [&] { sink = TResourceHelper::HTMLEncode(markup).size(); }},
      {"JSON escape, prose (SSE2)", [&] { sink = TResourceHelper::JSON::EscapeText(prose).size(); }},
      {"JSON escape, mixed (SSE2)", [&] { sink = TResourceHelper::JSON::EscapeText(mixed).size(); }},
      {"JSON escape, controls (SSSE3)", [&] { sink = TResourceHelper::JSON::EscapeText(controls).size(); }},
  };
  const int calls = std::max<int>(1, int(64 * 1024 / kib));
  std::printf("vector paths on against off, %lld KiB a call, %d calls a round, processor time; "
              "ratio: vector/plain\n",
              static_cast<long long>(kib), calls);
  for (const auto &c : cases) {
    c.call(); // the first call's pages and tables, for both
    const TPairedRuns runs =
        RunPaired(rounds, [&] { return secondsPerCall(true, c.call, calls); }, [&] { return secondsPerCall(false, c.call, calls); });
    PrintPaired(c.label, "plain", runs, 1e3, "ms");
  }
  return 0;
}
