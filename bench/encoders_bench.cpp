// Text encoders against their peers on the same data, in the same run:
// EncodeBase64 / DecodeBase64 against Qt (QByteArray::toBase64, fromBase64)
// and OpenSSL (EVP_EncodeBlock, EVP_DecodeBlock); URLEncode and HTMLEncode
// against QUrl::toPercentEncoding and QString::toHtmlEscaped; JSON
// EscapeText against Qt's JSON writer (a one-string array, compact). Each
// 1 MiB case runs on one warm buffer and on a pool of cold ones (128 MiB in
// all, used in turn, so each call meets data that is no longer in the
// caches); Base64 also runs on 256 MiB in one call, allocation of the result
// included, beside the cost of that fresh result's memory alone ("pages"); the 8-bit text is measured too, in one call of the library's
// 8-bit encoder and as our UTF-16 text converted. Speeds are of the payload (raw bytes for Base64, UTF-16 text for
// the others). Every case is repeated, the contenders in random order, and
// the medians are compared: the ratios of ours to each peer are printed at
// the end with the spread of the repetitions.
#include "ResourceHelper.h"
#include "platform/LargeBuffer.h"
#include "rtl/Base64.h"

#include <QUrl>

#include "MedianReporter.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <malloc.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int payloadBytes = 1 << 20;
constexpr int coldBuffers = 128;
constexpr qint64 largeBytes = qint64(256) << 20;

// One data set in the forms each contender takes: raw bytes, our Base64
// text (wide, with CR LF), Qt's (8-bit, the same text), OpenSSL's (8-bit,
// without line breaks, as EVP_DecodeBlock accepts no breaks inside).
struct Base64Data {
  QByteArray raw;
  QString ours;
  QByteArray qt;
  QByteArray openssl;
};

Base64Data makeBase64Data(qint64 size, unsigned seed) {
  std::mt19937 random(seed);
  Base64Data d;
  d.raw = QByteArray(size, Qt::Uninitialized);
  for (char &b : d.raw)
    b = static_cast<char>(random());
  d.ours = TResourceHelper::EncodeBase64(d.raw.constData(), static_cast<quint32>(size));
  d.qt = d.ours.toLatin1();
  d.openssl = d.raw.toBase64();
  return d;
}

enum class Temperature { warm, cold, large };

const char *temperatureName(Temperature t) {
  return t == Temperature::warm ? "warm" : t == Temperature::cold ? "cold" : "large";
}

qint64 payloadOf(Temperature t) { return t == Temperature::large ? largeBytes : payloadBytes; }

// The warm set, the cold pool or the one large set; built once, when first
// needed.
const std::vector<Base64Data> &base64Sets(Temperature t) {
  static std::map<Temperature, std::vector<Base64Data>> sets;
  std::vector<Base64Data> &chosen = sets[t];
  if (chosen.empty()) {
    const int count = t == Temperature::cold ? coldBuffers : 1;
    for (int i = 0; i < count; ++i)
      chosen.push_back(makeBase64Data(payloadOf(t), static_cast<unsigned>(i + 1)));
  }
  return chosen;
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

// JSON texts of 1 MiB: control characters only; plain prose with nothing
// to escape; and mixed text with a control character, quotation mark or
// backslash among every twenty characters or so.
enum class JsonMix { controls, plain, mixed };

const char *jsonMixName(JsonMix m) {
  return m == JsonMix::controls ? "controls" : m == JsonMix::plain ? "plain" : "mixed";
}

QString makeJsonText(JsonMix mix, unsigned seed) {
  std::mt19937 random(seed);
  if (mix == JsonMix::controls) {
    QString text(payloadBytes / 2, Qt::Uninitialized);
    for (QChar &c : text)
      c = QChar(static_cast<char16_t>(random() % 0x20));
    return text;
  }
  QString text = makeText(mix == JsonMix::mixed, seed);
  for (QChar &c : text) {
    const bool special = c == u'"' || c == u'\\';
    if (mix == JsonMix::plain && special)
      c = u'x';
    else if (mix == JsonMix::mixed && !c.isSurrogate() && random() % 20 == 0)
      c = QChar(static_cast<char16_t>(u"\t\n\r\x01\x1f\"\\"[random() % 7]));
  }
  return text;
}

// The text of each mix, built once. Kept per mix: the lambdas that run the
// three mixes are of one type, so a static inside them would be one text.
const std::vector<QString> &jsonTexts(JsonMix mix) {
  static std::map<JsonMix, std::vector<QString>> texts;
  std::vector<QString> &chosen = texts[mix];
  if (chosen.empty())
    chosen.push_back(makeJsonText(mix, 1));
  return chosen;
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
template <typename Set, typename Op>
void runOver(benchmark::State &state, const std::vector<Set> &sets, qint64 payload, Op op) {
  std::size_t next = 0;
  for (auto _ : state) {
    op(sets[next]);
    if (++next == sets.size())
      next = 0;
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * payload);
}

// The bytes of the given size, left uninitialised, as a caller of OpenSSL
// allocates its output.
std::unique_ptr<unsigned char[]> outputBuffer(qint64 size) {
  return std::unique_ptr<unsigned char[]>(new unsigned char[static_cast<std::size_t>(size)]);
}

void registerBase64(Temperature t) {
  const std::string temperature = temperatureName(t);
  const auto add = [&](const std::string &name, auto op) {
    auto *b = benchmark::RegisterBenchmark(name.c_str(), [t, op](benchmark::State &state) {
      runOver(state, base64Sets(t), payloadOf(t), op);
    });
    b->Unit(t == Temperature::large ? benchmark::kMillisecond : benchmark::kMicrosecond);
    // One call on 256 MiB is timed on its own, a few times per repetition.
    if (t == Temperature::large)
      b->Iterations(2);
  };
  add("EncodeBase64/" + temperature + "/ours", [](const Base64Data &d) {
    benchmark::DoNotOptimize(TResourceHelper::EncodeBase64(d.raw.constData(), static_cast<quint32>(d.raw.size())));
  });
  add("EncodeBase64/" + temperature + "/qt", [](const Base64Data &d) { benchmark::DoNotOptimize(d.raw.toBase64()); });
  add("EncodeBase64/" + temperature + "/openssl", [](const Base64Data &d) {
    // Allocated per call as the others do.
    const auto out = outputBuffer(d.openssl.size() + 1);
    benchmark::DoNotOptimize(EVP_EncodeBlock(out.get(), reinterpret_cast<const unsigned char *>(d.raw.constData()),
                                             static_cast<int>(d.raw.size())));
  });
  // What the fresh UTF-16 result's memory costs alone at 256 MiB: a text of
  // its length faulted in on huge pages as EncodeBase64 does, and filled.
  // Ours can come no nearer than this; when the system is slow to hand out
  // fresh pages, this alone may cost what EVP's whole call does.
  if (t == Temperature::large)
    add("EncodeBase64/" + temperature + "/pages", [](const Base64Data &d) {
      QString result(rtl::Base64EncodedLength(d.raw.size()), Qt::Uninitialized);
      platform::AdviseHugePages(result.data(), result.size() * qsizetype(sizeof(QChar)));
      std::memset(static_cast<void *>(result.data()), 'A', static_cast<std::size_t>(result.size()) * sizeof(QChar));
      benchmark::DoNotOptimize(result);
    });
  // The 8-bit text: our one call into a fresh byte array (on huge pages, as
  // EncodeBase64 does), and the conversion of our UTF-16 text to 8 bits,
  // against the same EVP calls.
  if (t != Temperature::cold) {
    const auto evpEncode = [](const Base64Data &d) {
      const auto out = outputBuffer(d.openssl.size() + 1);
      benchmark::DoNotOptimize(EVP_EncodeBlock(out.get(), reinterpret_cast<const unsigned char *>(d.raw.constData()),
                                               static_cast<int>(d.raw.size())));
    };
    add("Encode8bit/" + temperature + "/ours", [](const Base64Data &d) {
      QByteArray out(rtl::Base64EncodedLength(d.raw.size()), Qt::Uninitialized);
      platform::AdviseHugePages(out.data(), out.size());
      rtl::Base64Encode(reinterpret_cast<const uchar *>(d.raw.constData()), d.raw.size(), out.data());
      benchmark::DoNotOptimize(out);
    });
    add("Encode8bit/" + temperature + "/openssl", evpEncode);
    add("EncodeThenLatin1/" + temperature + "/ours", [](const Base64Data &d) {
      benchmark::DoNotOptimize(
          TResourceHelper::EncodeBase64(d.raw.constData(), static_cast<quint32>(d.raw.size())).toLatin1());
    });
    add("EncodeThenLatin1/" + temperature + "/openssl", evpEncode);
    add("Decode8bit/" + temperature + "/ours", [](const Base64Data &d) {
      QByteArray out(rtl::Base64DecodeBufferSize(d.qt.size()), Qt::Uninitialized);
      platform::AdviseHugePages(out.data(), out.size());
      out.truncate(rtl::Base64Decode(d.qt.constData(), d.qt.size(), reinterpret_cast<uchar *>(out.data())));
      benchmark::DoNotOptimize(out);
    });
    add("Decode8bit/" + temperature + "/openssl", [](const Base64Data &d) {
      const auto out = outputBuffer(d.openssl.size() / 4 * 3);
      benchmark::DoNotOptimize(EVP_DecodeBlock(out.get(), reinterpret_cast<const unsigned char *>(d.openssl.constData()),
                                               static_cast<int>(d.openssl.size())));
    });
  }
  add("DecodeBase64/" + temperature + "/ours",
      [](const Base64Data &d) { benchmark::DoNotOptimize(TResourceHelper::DecodeBase64(d.ours)); });
  add("DecodeBase64/" + temperature + "/qt",
      [](const Base64Data &d) { benchmark::DoNotOptimize(QByteArray::fromBase64(d.qt)); });
  add("DecodeBase64/" + temperature + "/openssl", [](const Base64Data &d) {
    const auto out = outputBuffer(d.openssl.size() / 4 * 3);
    benchmark::DoNotOptimize(EVP_DecodeBlock(out.get(), reinterpret_cast<const unsigned char *>(d.openssl.constData()),
                                             static_cast<int>(d.openssl.size())));
  });
}

void registerText(bool mixed, bool cold) {
  const std::string kind = std::string(mixed ? "mixed" : "ascii") + "_" + (cold ? "cold" : "warm");
  const auto add = [&](const std::string &name, auto op) {
    benchmark::RegisterBenchmark(name.c_str(), [mixed, cold, op](benchmark::State &state) {
      runOver(state, textSets(mixed, cold), payloadBytes, op);
    })->Unit(benchmark::kMicrosecond);
  };
  add("URLEncode/" + kind + "/ours",
      [](const QString &t) { benchmark::DoNotOptimize(TResourceHelper::URLEncode(t)); });
  add("URLEncode/" + kind + "/qt", [](const QString &t) { benchmark::DoNotOptimize(QUrl::toPercentEncoding(t)); });
  add("HTMLEncode/" + kind + "/ours",
      [](const QString &t) { benchmark::DoNotOptimize(TResourceHelper::HTMLEncode(t)); });
  add("HTMLEncode/" + kind + "/qt", [](const QString &t) { benchmark::DoNotOptimize(t.toHtmlEscaped()); });
}

void registerJson(JsonMix mix) {
  const std::string kind = jsonMixName(mix);
  const auto add = [&](const std::string &name, auto op) {
    benchmark::RegisterBenchmark(name.c_str(), [mix, op](benchmark::State &state) {
      runOver(state, jsonTexts(mix), payloadBytes, op);
    })->Unit(benchmark::kMicrosecond);
  };
  add("JSONEscapeText/" + kind + "/ours",
      [](const QString &t) { benchmark::DoNotOptimize(TResourceHelper::JSON::EscapeText(t)); });
  add("JSONEscapeText/" + kind + "/qt", [](const QString &t) {
    benchmark::DoNotOptimize(QJsonDocument(QJsonArray{t}).toJson(QJsonDocument::Compact));
  });
}

// Speeds from the medians of the repetitions, and how many times faster
// ours is than each peer of the same case ("EncodeBase64/warm/ours" against
// ".../qt"), with the spread of each side's repetitions.
void printRatios(const std::map<std::string, bench::TSpread> &summaries) {
  std::map<std::string, std::map<std::string, bench::TSpread>> cases;
  for (const auto &[name, summary] : summaries) {
    const auto slash = name.rfind('/');
    cases[name.substr(0, slash)][name.substr(slash + 1)] = summary;
  }
  std::printf("\nMedians of the repetitions (CPU time); spread = (slowest - fastest) / median.\n");
  std::printf("%-26s %-8s %10s %7s %10s %7s %8s\n", "case", "peer", "ours MB/s", "spread", "peer MB/s", "spread",
              "ratio");
  for (const auto &[caseName, contenders] : cases) {
    const auto ours = contenders.find("ours");
    if (ours == contenders.end())
      continue;
    // The time unit of each case is the same for all its contenders.
    const double megabytes =
        static_cast<double>(caseName.find("/large") != std::string::npos ? largeBytes : payloadBytes) / 1e6;
    const double unitsPerSecond = caseName.find("/large") != std::string::npos ? 1e3 : 1e6;
    const auto speed = [&](const bench::TSpread &s) { return megabytes / (s.Median / unitsPerSecond); };
    for (const auto &[peer, summary] : contenders) {
      if (peer == "ours")
        continue;
      std::printf("%-26s %-8s %10.0f %6.1f%% %10.0f %6.1f%% %7.2fx\n", caseName.c_str(), peer.c_str(),
                  speed(ours->second), ours->second.SpreadPercent(), speed(summary), summary.SpreadPercent(),
                  summary.Median / ours->second.Median);
    }
  }
}

} // namespace

int main(int argc, char **argv) {
  // Buffers of a few MiB come from the heap and are reused, as in a process
  // that has been running a while, rather than each being mapped afresh,
  // whose page faults would weigh on whoever happens to run first or grows
  // its result step by step (Qt's escaping does). The 256 MiB results are
  // mapped afresh on every call, for every contender alike.
  mallopt(M_MMAP_THRESHOLD, 64 << 20);
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  for (const Temperature t : {Temperature::warm, Temperature::cold, Temperature::large})
    registerBase64(t);
  for (const bool cold : {false, true}) {
    for (const bool mixed : {false, true})
      registerText(mixed, cold);
  }
  for (const JsonMix mix : {JsonMix::controls, JsonMix::plain, JsonMix::mixed})
    registerJson(mix);
  printRatios(bench::RunRepeated(argc, argv, 5, "0.1"));
  return 0;
}
