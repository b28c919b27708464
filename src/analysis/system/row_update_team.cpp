#include "analysis/system/row_update_team.h"

#include <sched.h>

#include <algorithm>
#include <chrono>

namespace analysis {

namespace {

// Rows per claim: enough to keep the shared counter cold, few enough that the
// last chunks of a range spread evenly.
constexpr std::int32_t kChunk = 4;
// Polls of the range counter before a waiting worker sleeps.
constexpr int kSpins = 4000;
// Workers left per CPU held elsewhere before any sit a range out. Measured on
// the 2,700-node building beside the dump's two threads: 12 of 14 workers took
// 1.67 s where all 14 took 1.81 s; with 8 CPUs it made no difference; with 4 a
// single worker left took 3.64 s where all three took 3.31 s.
constexpr int kWorkersPerHeldCpu = 4;

void Relax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#else
  std::this_thread::yield();
#endif
}

}  // namespace

int AvailableCpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return CPU_COUNT(&set);
  const unsigned cpus = std::thread::hardware_concurrency();
  return cpus == 0 ? 1 : static_cast<int>(cpus);
}

int ThreadsFor(int setting) {
  const int cpus = AvailableCpus();
  return setting > 0 ? std::min(setting, cpus) : cpus;
}

RowUpdateTeam::RowUpdateTeam(int workers, const std::atomic<int>* held) : held_(held) {
  threads_.reserve(static_cast<std::size_t>(workers));
  for (int w = 0; w < workers; ++w) threads_.emplace_back([this, w] { WorkerLoop(w); });
}

RowUpdateTeam::~RowUpdateTeam() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    quit_ = true;
  }
  wake_.notify_all();
  for (std::thread& t : threads_) t.join();
}

// A worker that sat the last range out sleeps at once: its core is wanted.
void RowUpdateTeam::WaitForRange(std::uint64_t seen, bool spin) {
  for (int i = 0; spin && i < kSpins; ++i) {
    if (generation_.load(std::memory_order_acquire) != seen || quit_.load()) return;
    Relax();
  }
  std::unique_lock<std::mutex> lock(mutex_);
  wake_.wait(lock, [&] { return generation_.load() != seen || quit_.load(); });
}

void RowUpdateTeam::WorkerLoop(int index) {
  std::uint64_t seen = 0;
  bool took_part = true;
  for (;;) {
    WaitForRange(seen, took_part);
    if (quit_.load()) return;
    seen = generation_.load(std::memory_order_acquire);
    took_part = index < active_.load(std::memory_order_acquire);
    if (!took_part) continue;
    Work(nullptr, nullptr);
    if (busy_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
      std::lock_guard<std::mutex> lock(mutex_);
      done_.notify_all();
    }
  }
}

void RowUpdateTeam::Work(const std::function<void()>* poll, const LeadTask* lead) {
  bool led = lead == nullptr;
  while (!stop_.load(std::memory_order_relaxed)) {
    if (!led && next_.load(std::memory_order_relaxed) > lead_through_) {
      led = true;
      RunLead(*lead, *poll);
      continue;
    }
    const std::int32_t lo = next_.fetch_add(kChunk, std::memory_order_relaxed);
    if (lo > hi_) {
      if (!led) continue;  // the lead rows are all claimed: its turn has come
      return;
    }
    const std::int32_t hi = std::min(hi_, lo + kChunk - 1);
    try {
      for (std::int32_t j = lo; j <= hi; ++j) {
        if (!(*update_)(j)) failed_ = true;
      }
    } catch (...) {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!error_) error_ = std::current_exception();
      stop_ = true;
    }
    if (lo <= lead_through_) {
      lead_done_.fetch_add(std::min(hi, lead_through_) - lo + 1, std::memory_order_release);
    }
    if (poll != nullptr) (*poll)();
  }
}

// The last lead rows are in the hands of other threads for at most a chunk's
// time, unless a thread was taken off its core: spin that short while, then
// sleep in small steps.
void RowUpdateTeam::WaitForLeadRows(const std::function<void()>& poll) {
  for (int i = 0; i < kSpins; ++i) {
    if (lead_done_.load(std::memory_order_acquire) >= lead_rows_) return;
    Relax();
  }
  while (lead_done_.load(std::memory_order_acquire) < lead_rows_ &&
         !stop_.load(std::memory_order_relaxed)) {
    std::this_thread::sleep_for(std::chrono::microseconds(50));
    poll();
  }
}

void RowUpdateTeam::RunLead(const LeadTask& lead, const std::function<void()>& poll) {
  WaitForLeadRows(poll);
  if (stop_.load() || failed_.load()) return;  // the range fails whatever the lead does
  try {
    lead.run();
  } catch (...) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!error_) error_ = std::current_exception();
    stop_ = true;
  }
}

void RowUpdateTeam::WaitForWorkers(const std::function<void()>* poll) {
  for (int i = 0; i < kSpins; ++i) {
    if (busy_.load(std::memory_order_acquire) == 0) return;
    Relax();
  }
  std::unique_lock<std::mutex> lock(mutex_);
  while (busy_.load(std::memory_order_acquire) != 0) {
    done_.wait_for(lock, std::chrono::milliseconds(2));
    if (poll != nullptr) {
      lock.unlock();
      (*poll)();
      lock.lock();
    }
  }
}

// A block waits for its slowest thread, and a worker without a core of its own
// holds every block up; but a small team loses more by leaving cores to the
// other work than by sharing them.
int RowUpdateTeam::SittingOut() const {
  if (held_ == nullptr) return 0;
  const int workers = static_cast<int>(threads_.size());
  const int held = std::clamp(held_->load(), 0, workers);
  return workers - held >= kWorkersPerHeldCpu * held ? held : 0;
}

bool RowUpdateTeam::Run(std::int32_t lo, std::int32_t hi,
                        const std::function<bool(std::int32_t)>& update,
                        const std::function<void()>& poll, const LeadTask* lead) {
  if (hi < lo && lead == nullptr) return true;
  update_ = &update;
  hi_ = hi;
  next_.store(lo, std::memory_order_relaxed);
  lead_through_ = lead == nullptr ? lo - 1 : std::min(hi, lead->through);
  lead_rows_ = std::max(0, lead_through_ - lo + 1);
  lead_done_.store(0, std::memory_order_relaxed);
  failed_ = false;
  stop_ = false;
  error_ = nullptr;
  const int active = static_cast<int>(threads_.size()) - SittingOut();
  active_.store(active, std::memory_order_relaxed);
  busy_.store(active, std::memory_order_relaxed);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    generation_.fetch_add(1, std::memory_order_release);
  }
  wake_.notify_all();
  try {
    Work(&poll, lead);
    WaitForWorkers(&poll);
  } catch (...) {
    stop_ = true;  // the poll ended the run: let the workers leave the range
    WaitForWorkers(nullptr);
    throw;
  }
  if (error_) std::rethrow_exception(error_);
  return !failed_.load();
}

}  // namespace analysis
