// Text encoders against their peers on the same data, in the same run:
// EncodeBase64 / DecodeBase64 against Qt (QByteArray::toBase64, fromBase64)
// and OpenSSL (EVP_EncodeBlock, EVP_DecodeBlock); URLEncode and HTMLEncode
// against QUrl::toPercentEncoding and QString::toHtmlEscaped. Each case runs
// on one warm 1 MiB buffer and on a pool of cold ones (128 MiB in all, used
// in turn, so each call meets data that is no longer in the caches). Speeds
// are of the 1 MiB payload (raw bytes for Base64, UTF-16 text for the
// others); the ratios of ours to each peer are printed at the end.
#include "ResourceHelper.h"

#include <QUrl>

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <malloc.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int payloadBytes = 1 << 20;
constexpr int coldBuffers = 128;

// One data set in the forms each contender takes: raw bytes, our Base64
// text (wide, with CR LF), Qt's (8-bit, the same text), OpenSSL's (8-bit,
// without line breaks, as EVP_DecodeBlock accepts no breaks inside).
struct Base64Data {
  QByteArray raw;
  QString ours;
  QByteArray qt;
  QByteArray openssl;
};

Base64Data makeBase64Data(unsigned seed) {
  std::mt19937 random(seed);
  Base64Data d;
  d.raw = QByteArray(payloadBytes, Qt::Uninitialized);
  for (char &b : d.raw)
    b = static_cast<char>(random());
  d.ours = TResourceHelper::EncodeBase64(d.raw.constData(), payloadBytes);
  d.qt = d.ours.toLatin1();
  d.openssl = d.raw.toBase64();
  return d;
}

// The warm set, or the cold pool; built once, when first needed.
const std::vector<Base64Data> &base64Sets(bool cold) {
  static std::vector<Base64Data> warm;
  static std::vector<Base64Data> pool;
  std::vector<Base64Data> &sets = cold ? pool : warm;
  if (sets.empty()) {
    const int count = cold ? coldBuffers : 1;
    for (int i = 0; i < count; ++i)
      sets.push_back(makeBase64Data(static_cast<unsigned>(i + 1)));
  }
  return sets;
}

// Text of 512 Ki UTF-16 units (1 MiB): ASCII prose with the characters the
// encoders replace, or the same with about a third non-ASCII characters
// (accented letters, CJK, emoji as surrogate pairs).
QString makeText(bool mixed, unsigned seed) {
  static const char *const asciiWords[] = {"the",  "MAC",   "address", "a&b",  "<tag>", "\"quoted\"", "path/to",
                                           "x=1",  "100%",  "it's",    "fast", "query?", "value",     "list"};
  static const char *const otherWords[] = {"Gr\xC3\xB6\xC3\x9F" "e", "\xC5\x81\xC3\xB3" "d\xC5\xBA",
                                           "\xE4\xB8\xAD\xE6\x96\x87", "caf\xC3\xA9", "\xF0\x9F\x98\x80",
                                           "\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0"};
  std::mt19937 random(seed);
  QString text;
  text.reserve(payloadBytes / 2 + 32);
  while (text.size() < payloadBytes / 2) {
    if (mixed && random() % 2 == 0)
      text.append(QString::fromUtf8(otherWords[random() % std::size(otherWords)]));
    else
      text.append(QString::fromUtf8(asciiWords[random() % std::size(asciiWords)]));
    text.append(u' ');
  }
  text.truncate(payloadBytes / 2);
  if (text.back().isHighSurrogate())
    text.back() = u'x';
  return text;
}

const std::vector<QString> &textSets(bool mixed, bool cold) {
  static std::map<std::pair<bool, bool>, std::vector<QString>> sets;
  std::vector<QString> &texts = sets[{mixed, cold}];
  if (texts.empty()) {
    const int count = cold ? coldBuffers : 1;
    for (int i = 0; i < count; ++i)
      texts.push_back(makeText(mixed, static_cast<unsigned>(i + 1)));
  }
  return texts;
}

// Runs op on each set in turn and counts the payload.
template <typename Set, typename Op> void runOver(benchmark::State &state, const std::vector<Set> &sets, Op op) {
  std::size_t next = 0;
  for (auto _ : state) {
    op(sets[next]);
    if (++next == sets.size())
      next = 0;
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * payloadBytes);
}

void registerBase64(bool cold) {
  const std::string temperature = cold ? "cold" : "warm";
  const auto add = [&](const std::string &name, auto op) {
    benchmark::RegisterBenchmark(name.c_str(), [cold, op](benchmark::State &state) {
      runOver(state, base64Sets(cold), op);
    })->Unit(benchmark::kMicrosecond);
  };
  add("EncodeBase64/" + temperature + "/ours", [](const Base64Data &d) {
    benchmark::DoNotOptimize(TResourceHelper::EncodeBase64(d.raw.constData(), payloadBytes));
  });
  add("EncodeBase64/" + temperature + "/qt", [](const Base64Data &d) { benchmark::DoNotOptimize(d.raw.toBase64()); });
  add("EncodeBase64/" + temperature + "/openssl", [](const Base64Data &d) {
    // Allocated per call as the others do.
    std::vector<unsigned char> out(d.openssl.size() + 1);
    benchmark::DoNotOptimize(
        EVP_EncodeBlock(out.data(), reinterpret_cast<const unsigned char *>(d.raw.constData()), payloadBytes));
  });
  add("DecodeBase64/" + temperature + "/ours",
      [](const Base64Data &d) { benchmark::DoNotOptimize(TResourceHelper::DecodeBase64(d.ours)); });
  add("DecodeBase64/" + temperature + "/qt",
      [](const Base64Data &d) { benchmark::DoNotOptimize(QByteArray::fromBase64(d.qt)); });
  add("DecodeBase64/" + temperature + "/openssl", [](const Base64Data &d) {
    std::vector<unsigned char> out(d.openssl.size() / 4 * 3);
    benchmark::DoNotOptimize(EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char *>(d.openssl.constData()),
                                             static_cast<int>(d.openssl.size())));
  });
}

void registerText(bool mixed, bool cold) {
  const std::string kind = std::string(mixed ? "mixed" : "ascii") + "_" + (cold ? "cold" : "warm");
  const auto add = [&](const std::string &name, auto op) {
    benchmark::RegisterBenchmark(name.c_str(), [mixed, cold, op](benchmark::State &state) {
      runOver(state, textSets(mixed, cold), op);
    })->Unit(benchmark::kMicrosecond);
  };
  add("URLEncode/" + kind + "/ours", [](const QString &t) { benchmark::DoNotOptimize(TResourceHelper::URLEncode(t)); });
  add("URLEncode/" + kind + "/qt", [](const QString &t) { benchmark::DoNotOptimize(QUrl::toPercentEncoding(t)); });
  add("HTMLEncode/" + kind + "/ours",
      [](const QString &t) { benchmark::DoNotOptimize(TResourceHelper::HTMLEncode(t)); });
  add("HTMLEncode/" + kind + "/qt", [](const QString &t) { benchmark::DoNotOptimize(t.toHtmlEscaped()); });
}

// Prints, after the usual table, how many times faster ours is than each
// peer of the same case ("EncodeBase64/warm/ours" against ".../qt").
class RatioReporter : public benchmark::ConsoleReporter {
public:
  // Keeps the fastest repetition of each: other work on the machine only
  // ever makes a run slower.
  void ReportRuns(const std::vector<Run> &runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run &run : runs) {
      if (run.run_type != Run::RT_Iteration)
        continue;
      const std::string name = run.run_name.function_name;
      const auto slash = name.rfind('/');
      double &best = FTimes[name.substr(0, slash)][name.substr(slash + 1)];
      const double time = run.GetAdjustedCPUTime();
      if (best == 0 || time < best)
        best = time;
    }
  }

  void Finalize() override {
    std::printf("\n%-28s %-9s %12s %12s %8s\n", "case", "peer", "ours MB/s", "peer MB/s", "ratio");
    for (const auto &[caseName, times] : FTimes) {
      const auto ours = times.find("ours");
      if (ours == times.end())
        continue;
      for (const auto &[peer, time] : times) {
        if (peer == "ours")
          continue;
        // CPU times (the machine is shared) in microseconds per 1 MiB.
        std::printf("%-28s %-9s %12.0f %12.0f %7.2fx\n", caseName.c_str(), peer.c_str(),
                    payloadBytes / ours->second, payloadBytes / time, time / ours->second);
      }
    }
    ConsoleReporter::Finalize();
  }

private:
  std::map<std::string, std::map<std::string, double>> FTimes;
};

} // namespace

int main(int argc, char **argv) {
  // Buffers of a few MiB come from the heap and are reused, as in a process
  // that has been running a while, rather than each being mapped afresh,
  // whose page faults would weigh on whoever happens to run first or grows
  // its result step by step (Qt's escaping does).
  mallopt(M_MMAP_THRESHOLD, 64 << 20);
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  for (const bool cold : {false, true})
    registerBase64(cold);
  for (const bool cold : {false, true}) {
    for (const bool mixed : {false, true})
      registerText(mixed, cold);
  }
  // Repetitions in random order, ours and the peers interleaved, unless the
  // command line says otherwise.
  std::vector<char *> args(argv, argv + argc);
  char repetitions[] = "--benchmark_repetitions=5";
  char interleave[] = "--benchmark_enable_random_interleaving=true";
  char minTime[] = "--benchmark_min_time=0.1";
  args.insert(args.begin() + 1, {repetitions, interleave, minTime});
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
