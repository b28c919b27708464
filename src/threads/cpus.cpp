/*
 * Caps thread settings at the CPU count, taken from the affinity mask or, failing that, the
 * hardware count.
 */
#include "threads/cpus.h"

#include <sched.h>

#include <algorithm>
#include <thread>

namespace threads {

int AvailableCpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return CPU_COUNT(&set);
  const unsigned cpus = std::thread::hardware_concurrency();
  // The library returns 0 when it cannot tell.
  return cpus == 0 ? 1 : static_cast<int>(cpus);
}

int ThreadCount(int setting) {
  const int cpus = AvailableCpus();
  // With 8 CPUs, 12 gives 8, 3 stays 3.
  return setting > 0 ? std::min(setting, cpus) : cpus;
}

}  // namespace threads
