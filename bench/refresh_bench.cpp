// The refresh step per keystroke: parse the input, then five notations.
#include "MacNotation.h"

#include <benchmark/benchmark.h>

namespace {

void refreshStep(benchmark::State &state, const QString &text) {
  for (auto _ : state) {
    const auto address = ParseMacAddress(text);
    if (address) {
      for (auto notation : {mnDashLower, mnDashUpper, mnColonLower, mnColonUpper, mnPlainLower})
        benchmark::DoNotOptimize(FormatMacAddress(*address, notation));
    }
    benchmark::DoNotOptimize(address);
  }
}

BENCHMARK_CAPTURE(refreshStep, complete_colons, QStringLiteral("AA:bb-Cc:dd-EE:ff"));
BENCHMARK_CAPTURE(refreshStep, complete_plain, QStringLiteral("0a1b2c3d4e5f"));
BENCHMARK_CAPTURE(refreshStep, incomplete, QStringLiteral("00-11-22-33-"));

} // namespace

BENCHMARK_MAIN();
