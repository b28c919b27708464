#include "threads/work_team.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace threads {

namespace {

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

WorkTeam::WorkTeam(int workers, int claim, const CpuShare* share)
    : claim_(std::max(1, claim)), share_(share) {
  threads_.reserve(static_cast<std::size_t>(std::max(0, workers)));
  for (int w = 0; w < workers; ++w) {
    Thread thread;
    if (!thread.Start([this, w] { WorkerLoop(w); })) break;  // go on with those started
    threads_.push_back(std::move(thread));
  }
}

WorkTeam::~WorkTeam() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    quit_ = true;
  }
  wake_.notify_all();
  for (Thread& t : threads_) t.Join();
}

// A worker that sat the last range out sleeps at once: its core is wanted.
void WorkTeam::WaitForRange(std::uint64_t seen, bool spin) {
  for (int i = 0; spin && i < kSpins; ++i) {
    if (generation_.load(std::memory_order_acquire) != seen || quit_.load()) return;
    Relax();
  }
  std::unique_lock<std::mutex> lock(mutex_);
  wake_.wait(lock, [&] { return generation_.load() != seen || quit_.load(); });
}

void WorkTeam::WorkerLoop(int index) {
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

void WorkTeam::Fail() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!error_) error_ = std::current_exception();
  stop_ = true;
}

void WorkTeam::Work(const std::function<void()>* poll, const LeadTask* lead) {
  bool led = lead == nullptr;
  while (!stop_.load(std::memory_order_relaxed)) {
    if (!led && next_.load(std::memory_order_relaxed) > lead_through_) {
      led = true;
      RunLead(*lead, *poll);
      continue;
    }
    const std::int32_t lo = next_.fetch_add(claim_, std::memory_order_relaxed);
    if (lo > hi_) {
      if (!led) continue;  // the lead items are all claimed: its turn has come
      return;
    }
    const std::int32_t hi = std::min(hi_, lo + claim_ - 1);
    try {
      for (std::int32_t j = lo; j <= hi; ++j) {
        if (!(*item_)(j)) failed_ = true;
      }
    } catch (...) {
      Fail();
    }
    if (lo <= lead_through_) {
      lead_done_.fetch_add(std::min(hi, lead_through_) - lo + 1, std::memory_order_release);
    }
    if (poll != nullptr) (*poll)();
  }
}

// The last lead items are in the hands of other threads for at most a claim's
// time, unless a thread was taken off its core: spin that short while, then
// sleep in small steps.
void WorkTeam::WaitForLeadItems(const std::function<void()>& poll) {
  for (int i = 0; i < kSpins; ++i) {
    if (lead_done_.load(std::memory_order_acquire) >= lead_items_) return;
    Relax();
  }
  while (lead_done_.load(std::memory_order_acquire) < lead_items_ &&
         !stop_.load(std::memory_order_relaxed)) {
    std::this_thread::sleep_for(std::chrono::microseconds(50));
    poll();
  }
}

void WorkTeam::RunLead(const LeadTask& lead, const std::function<void()>& poll) {
  WaitForLeadItems(poll);
  if (stop_.load() || failed_.load()) return;  // the range fails whatever the lead does
  try {
    lead.run();
  } catch (...) {
    Fail();
  }
}

void WorkTeam::WaitForWorkers(const std::function<void()>* poll) {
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

// A range waits for its slowest thread, and a worker without a core of its own
// holds every range up; but a small team loses more by leaving cores to the
// other work than by sharing them.
int WorkTeam::SittingOut() const {
  if (share_ == nullptr) return 0;
  const int workers = Workers();
  const int held = std::clamp(share_->Held(), 0, workers);
  return workers - held >= kWorkersPerHeldCpu * held ? held : 0;
}

bool WorkTeam::Run(std::int32_t lo, std::int32_t hi, const std::function<bool(std::int32_t)>& item,
                   const std::function<void()>& poll, const LeadTask* lead) {
  if (hi < lo && lead == nullptr) return true;
  item_ = &item;
  hi_ = hi;
  next_.store(lo, std::memory_order_relaxed);
  lead_through_ = lead == nullptr ? lo - 1 : std::min(hi, lead->through);
  lead_items_ = std::max(0, lead_through_ - lo + 1);
  lead_done_.store(0, std::memory_order_relaxed);
  failed_ = false;
  stop_ = false;
  error_ = nullptr;
  const int active = Workers() - SittingOut();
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

}  // namespace threads
