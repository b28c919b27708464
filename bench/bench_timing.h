#pragma once

// Small helpers of the plain benchmark programs: wall time, medians, the cores
// this process may run on.

#include <sched.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace bench {

// Seconds taken by action().
template <class Action>
double Seconds(Action&& action) {
  const auto start = std::chrono::steady_clock::now();
  action();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The median of the figures (the mean of the middle two for an even count).
inline double Median(std::vector<double> figures) {
  std::sort(figures.begin(), figures.end());
  const std::size_t n = figures.size();
  if (n == 0) return 0;
  return n % 2 == 1 ? figures[n / 2] : (figures[n / 2 - 1] + figures[n / 2]) / 2;
}

// The cores in this process's affinity mask, in order.
inline std::vector<int> AllowedCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  std::vector<int> cores;
  if (sched_getaffinity(0, sizeof set, &set) != 0) return {0};
  for (int c = 0; c < CPU_SETSIZE; ++c) {
    if (CPU_ISSET(c, &set)) cores.push_back(c);
  }
  return cores;
}

}  // namespace bench
