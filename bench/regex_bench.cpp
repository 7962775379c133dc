// IsRegExMatch listing every match of texts from 4 Ki to 1 Mi UTF-16 units,
// each four times the one before, against QRegularExpression's global match
// (the same PCRE2 underneath, with its JIT) in the same run. One match in
// every five units, each with a character outside the Basic Multilingual
// Plane in its group. The time of each size is the median of the repetitions;
// printed at the end are the ratio of each size's time to the one before
// (linear time gives about 4) and ours against Qt.
#include "ResourceHelper.h"

#include "MedianReporter.h"

#include <QRegularExpression>

#include <benchmark/benchmark.h>

#include <cstdio>

#include <malloc.h>

namespace {

const QString pattern = QStringLiteral("b(.),");
const QString piece = QStringLiteral("ab\U0001F600,"); // five units, one match
constexpr int firstRepeat = 1 << 10;
constexpr int steps = 5;

QString textOf(int repeat) { return piece.repeated(repeat); }

void ours(benchmark::State &state) {
  const QString text = textOf(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    QStringList matches;
    benchmark::DoNotOptimize(TResourceHelper::IsRegExMatch(pattern, text, &matches));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * text.size() * 2);
}

void qt(benchmark::State &state) {
  const QString text = textOf(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    // Compiled per call, as IsRegExMatch does; "(*ANY)" gives the same line breaks.
    const QRegularExpression regex(QStringLiteral("(*ANY)") + pattern);
    QStringList matches;
    for (auto it = regex.globalMatch(text); it.hasNext();) {
      const QRegularExpressionMatch match = it.next();
      for (int group = 0; group <= match.lastCapturedIndex(); ++group)
        matches.append(match.captured(group));
    }
    benchmark::DoNotOptimize(matches);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * text.size() * 2);
}

void registerSizes(const char *name, void (*function)(benchmark::State &)) {
  auto *b = benchmark::RegisterBenchmark(name, function)->Unit(benchmark::kMicrosecond);
  for (int step = 0, repeat = firstRepeat; step < steps; ++step, repeat *= 4)
    b->Arg(repeat);
}

} // namespace

int main(int argc, char **argv) {
  // The lists' strings come from a heap that keeps its memory between
  // calls, as in a process that has been running a while, rather than
  // being given back and faulted in afresh on every call.
  mallopt(M_MMAP_THRESHOLD, 256 << 20);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  registerSizes("IsRegExMatch/ours", ours);
  registerSizes("IsRegExMatch/qt", qt);
  const auto summaries = bench::RunRepeated(argc, argv, 5, "0.2");

  std::printf("\nMedians of the repetitions (CPU time); spread = (slowest - fastest) / median.\n");
  std::printf("%10s %12s %7s %9s %12s %7s %9s\n", "units", "ours us", "spread", "x before", "qt us", "spread",
              "qt/ours");
  double previous = 0;
  for (int step = 0, repeat = firstRepeat; step < steps; ++step, repeat *= 4) {
    const auto find = [&](const char *name) {
      const auto it = summaries.find(std::string(name) + "/" + std::to_string(repeat));
      return it == summaries.end() ? bench::TSpread() : it->second;
    };
    const bench::TSpread o = find("IsRegExMatch/ours");
    const bench::TSpread q = find("IsRegExMatch/qt");
    if (o.Count == 0)
      continue;
    char growth[16] = "-";
    if (previous > 0)
      std::snprintf(growth, sizeof growth, "%.2fx", o.Median / previous);
    std::printf("%10lld %12.1f %6.1f%% %9s %12.1f %6.1f%% %8.2fx\n", static_cast<long long>(repeat) * piece.size(),
                o.Median, o.SpreadPercent(), growth, q.Median, q.SpreadPercent(), q.Median / o.Median);
    previous = o.Median;
  }
  return 0;
}
