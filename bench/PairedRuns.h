// Timing a contender against its peer in the same run: the two run in turn,
// round after round (the peer first in every other round, so that neither
// always meets the warmer machine), and each is reported as the median of
// its rounds with the spread (min to max), together with the ratio taken
// round by round. Never the best run.
#pragma once

#include "Spread.h"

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

struct TPairedRuns {
  std::vector<double> Ours, Peer; // seconds, one of each per round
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
  }
  return runs;
}

// One line: both medians with their spreads in aUnit (seconds times aScale),
// then the median ratio ours/peer, taken round by round, with its spread.
inline void PrintPaired(const char *aLabel, const char *aPeerName, const TPairedRuns &aRuns, double aScale,
                        const char *aUnit) {
  const std::string ours = bench::SpreadText(bench::SpreadOf(aRuns.Ours), 3, aScale);
  const std::string peer = bench::SpreadText(bench::SpreadOf(aRuns.Peer), 3, aScale);
  const std::string ratio = bench::SpreadText(bench::SpreadOf(bench::RatiosOf(aRuns.Ours, aRuns.Peer)), 3);
  std::printf("%-28s ours %s %s   %s %s %s   ratio ours/peer %s  (%zu rounds)\n", aLabel, ours.c_str(), aUnit,
              aPeerName, peer.c_str(), aUnit, ratio.c_str(), aRuns.Ours.size());
}
