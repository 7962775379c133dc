// Timing a contender against its peer in the same run: the two run in turn,
// round after round (the peer first in every other round, so that neither
// always meets the warmer machine), and each is reported as the median of
// its rounds with the spread (min to max), together with the ratio taken
// round by round. Never the best run.
#pragma once

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

// Processor time of the calling thread, in seconds: warm loops are timed by
// it, so that other processes on a shared machine do not count as ours.
inline double ThreadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

struct TSpread {
  double Median = 0, Min = 0, Max = 0;
};

inline TSpread SpreadOf(std::vector<double> aValues) {
  if (aValues.empty())
    return {};
  std::sort(aValues.begin(), aValues.end());
  const std::size_t n = aValues.size();
  const double median = n % 2 ? aValues[n / 2] : (aValues[n / 2 - 1] + aValues[n / 2]) / 2;
  return {median, aValues.front(), aValues.back()};
}

struct TPairedRuns {
  std::vector<double> Ours, Peer, Ratio; // Ratio: ours / peer, round by round
};

// aRounds rounds of aOurs and aPeer, each call returning the seconds of one
// measured run (a negative value: the run failed, the round is dropped).
inline TPairedRuns RunPaired(int aRounds, const std::function<double()> &aOurs, const std::function<double()> &aPeer) {
  TPairedRuns runs;
  for (int round = 0; round < aRounds; ++round) {
    double ours, peer;
    if (round % 2 == 0) {
      ours = aOurs();
      peer = aPeer();
    } else {
      peer = aPeer();
      ours = aOurs();
    }
    if (ours < 0 || peer <= 0)
      continue;
    runs.Ours.push_back(ours);
    runs.Peer.push_back(peer);
    runs.Ratio.push_back(ours / peer);
  }
  return runs;
}

// One line: both medians with their spreads in aUnit (seconds times aScale),
// then the median ratio ours/peer with its spread.
inline void PrintPaired(const char *aLabel, const char *aPeerName, const TPairedRuns &aRuns, double aScale,
                        const char *aUnit) {
  const TSpread ours = SpreadOf(aRuns.Ours), peer = SpreadOf(aRuns.Peer), ratio = SpreadOf(aRuns.Ratio);
  std::printf("%-28s ours %9.3f %s [%.3f-%.3f]   %s %9.3f %s [%.3f-%.3f]   ratio ours/peer %.3g [%.3g-%.3g]  (%zu rounds)\n",
              aLabel, ours.Median * aScale, aUnit, ours.Min * aScale, ours.Max * aScale, aPeerName,
              peer.Median * aScale, aUnit, peer.Min * aScale, peer.Max * aScale, ratio.Median, ratio.Min, ratio.Max,
              aRuns.Ratio.size());
}
