#pragma once

// CPUs that one piece of work keeps busy for a while, told to another that
// would rather leave them free: the stiffness dump holds its CPUs while it
// runs, and the solver's team reads how many are held before every range.

#include <atomic>

namespace threads {

class CpuShare {
 public:
  CpuShare() = default;
  CpuShare(const CpuShare&) = delete;
  CpuShare& operator=(const CpuShare&) = delete;

  // The CPUs held now.
  int Held() const { return held_.load(std::memory_order_acquire); }
  void Hold(int cpus) { held_.fetch_add(cpus, std::memory_order_acq_rel); }
  void Release(int cpus) { held_.fetch_sub(cpus, std::memory_order_acq_rel); }

 private:
  std::atomic<int> held_{0};
};

}  // namespace threads
