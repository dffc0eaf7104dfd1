// Timing of the bound that a benchmark compares itself with, in the same run.
#pragma once

#include <chrono>

namespace quelvar::bench {

using Clock = std::chrono::steady_clock;

inline double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The mean time of one run of `work`, over at least `minRuns` runs and at least `minSeconds` in all.
template <typename Work>
double MeanSecondsPerRun(Work&& work, int minRuns, double minSeconds) {
  int runs = 0;
  double total = 0.0;
  while (runs < minRuns || total < minSeconds) {
    const Clock::time_point start = Clock::now();
    work();
    total += SecondsSince(start);
    ++runs;
  }
  return total / runs;
}

}  // namespace quelvar::bench
