// A console reporter that keeps the CPU time of every repetition of every
// benchmark, so that a program can print ratios of medians with their spread
// after the usual table rather than trust one run, best or worst.
#pragma once

#include "Spread.h"

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace bench {

class MedianReporter : public benchmark::ConsoleReporter {
public:
  void ReportRuns(const std::vector<Run> &runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run &run : runs) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred)
        continue;
      // "name" or "name/argument": repetitions of one case share the key.
      std::string key = run.run_name.function_name;
      if (!run.run_name.args.empty())
        key += "/" + run.run_name.args;
      FTimes[key].push_back(run.GetAdjustedCPUTime());
    }
  }

  // Every benchmark that ran, by name, with the summary of its repetitions.
  std::map<std::string, TSpread> Summaries() const {
    std::map<std::string, TSpread> result;
    for (const auto &[name, times] : FTimes)
      result[name] = SpreadOf(times);
    return result;
  }

private:
  std::map<std::string, std::vector<double>> FTimes;
};

// Runs the registered benchmarks, each repeated in random order so that the
// contenders alternate and share whatever else the machine is doing (the
// command line may say otherwise), and returns the summaries.
inline std::map<std::string, TSpread> RunRepeated(int argc, char **argv, int repetitions,
                                                      const char *minTimeSeconds) {
  std::string repetitionsArgument = "--benchmark_repetitions=" + std::to_string(repetitions);
  std::string minTimeArgument = std::string("--benchmark_min_time=") + minTimeSeconds;
  std::string interleave = "--benchmark_enable_random_interleaving=true";
  std::vector<char *> args(argv, argv + argc);
  args.insert(args.begin() + 1, {repetitionsArgument.data(), interleave.data(), minTimeArgument.data()});
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return reporter.Summaries();
}

} // namespace bench
