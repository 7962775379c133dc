// The refresh step that runs on every keystroke: read the input as an
// address, then write the five notations. Both input forms are measured (six
// separated groups, and twelve digits, which the reading reaches only after
// the separated form has failed), with an incomplete text beside them.
//
// The peer, timed in the same run and in turn with ours, does the same the
// plain Qt way: the same two patterns as QRegularExpression objects compiled
// once, the groups read from the match, the notations made by
// QString::asprintf. Medians of the rounds with their spread, and the ratio
// round by round.
//
//   refresh_bench [--rounds=N]
#include "MacWindowNotation.h"

#include "PairedRuns.h"

#include <QRegularExpression>

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <cstring>

using namespace mac;

namespace {

void oursRefresh(const QString &aText) {
  const auto address = ParseMacAddress(aText);
  if (address) {
    for (auto notation : {mnDashLower, mnDashUpper, mnColonLower, mnColonUpper, mnPlainLower})
      benchmark::DoNotOptimize(FormatMacAddress(*address, notation));
  }
  benchmark::DoNotOptimize(address);
}

void peerRefresh(const QString &aText) {
  static const QRegularExpression separated(QStringLiteral(
      "^([0-9a-fA-F]{1,2})[:-]([0-9a-fA-F]{1,2})[:-]([0-9a-fA-F]{1,2})[:-]([0-9a-fA-F]{1,2})[:-]"
      "([0-9a-fA-F]{1,2})[:-]([0-9a-fA-F]{1,2})$"));
  static const QRegularExpression plain(QStringLiteral(
      "^([0-9a-fA-F]{2})([0-9a-fA-F]{2})([0-9a-fA-F]{2})([0-9a-fA-F]{2})([0-9a-fA-F]{2})([0-9a-fA-F]{2})$"));
  QRegularExpressionMatch match = separated.match(aText);
  if (!match.hasMatch())
    match = plain.match(aText);
  if (!match.hasMatch())
    return;
  unsigned b[6];
  for (int i = 0; i < 6; ++i)
    b[i] = match.capturedView(i + 1).toUInt(nullptr, 16);
  const QString dashes = QString::asprintf("%02x-%02x-%02x-%02x-%02x-%02x", b[0], b[1], b[2], b[3], b[4], b[5]);
  const QString colons = QString::asprintf("%02x:%02x:%02x:%02x:%02x:%02x", b[0], b[1], b[2], b[3], b[4], b[5]);
  benchmark::DoNotOptimize(dashes);
  benchmark::DoNotOptimize(dashes.toUpper());
  benchmark::DoNotOptimize(colons);
  benchmark::DoNotOptimize(colons.toUpper());
  benchmark::DoNotOptimize(QString::asprintf("%02x%02x%02x%02x%02x%02x", b[0], b[1], b[2], b[3], b[4], b[5]));
}

// Processor seconds per call of aRefresh on aText, over aCalls calls.
double secondsPerCall(void (*aRefresh)(const QString &), const QString &aText, int aCalls) {
  const double start = ThreadCpuSeconds();
  for (int i = 0; i < aCalls; ++i)
    aRefresh(aText);
  return (ThreadCpuSeconds() - start) / aCalls;
}

} // namespace

int main(int argc, char **argv) {
  int rounds = 21;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--rounds=", 9) == 0)
      rounds = std::max(1, std::atoi(argv[i] + 9));
  }
  const struct {
    const char *label;
    QString text;
  } forms[] = {
      {"separated, dashes", QStringLiteral("0a-1b-2c-3d-4e-5f")},
      {"separated, colons", QStringLiteral("AA:BB:CC:DD:EE:FF")},
      {"separated, one-digit groups", QStringLiteral("a:b:c:d:e:f")},
      {"twelve digits", QStringLiteral("0a1b2c3d4e5f")},
      {"incomplete", QStringLiteral("00-11-22-33-")},
  };
  constexpr int callsPerRound = 5000;
  std::printf("refresh per keystroke, processor time, %d calls a round; peer: QRegularExpression and "
              "QString::asprintf\n",
              callsPerRound);
  for (const auto &form : forms) {
    oursRefresh(form.text); // compiled patterns and caches first, for both
    peerRefresh(form.text);
    const TPairedRuns runs = RunPaired(
        rounds, [&] { return secondsPerCall(oursRefresh, form.text, callsPerRound); },
        [&] { return secondsPerCall(peerRefresh, form.text, callsPerRound); });
    PrintPaired(form.label, "Qt", runs, 1e6, "us");
  }
  std::printf("target: below 10 us a keystroke for every form (median above)\n");
  return 0;
}
