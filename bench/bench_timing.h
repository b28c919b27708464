#pragma once

// Small helpers of the plain benchmark programs: wall time, medians, the cores
// this process may run on, a run in a process of its own.

#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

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

// The figures of a run in a process of its own.
struct ChildFigures {
  double seconds = 0;  // from the fork to the end of the wait
  long peak_kib = 0;   // the child's peak resident size
  bool ok = false;     // it exited with status 0
};

// Runs `child` in a process of its own and exits with what it returns.
template <class Child>
ChildFigures InChild(Child&& child) {
  ChildFigures f;
  rusage usage{};
  int status = 0;
  f.seconds = Seconds([&] {
    const pid_t pid = fork();
    if (pid == 0) _exit(child());
    if (pid > 0) wait4(pid, &status, 0, &usage);
  });
  f.peak_kib = usage.ru_maxrss;
  f.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return f;
}

}  // namespace bench
