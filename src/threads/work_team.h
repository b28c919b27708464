#pragma once

// A team of worker threads that share out independent items of work: the
// calling thread hands out a range of items and works on it too, the workers
// claim items in small groups as they become free (the cores of one machine
// differ in speed, so fixed shares would leave some idle). Between two ranges
// a worker spins a short while and then sleeps, so that a busy machine is not
// kept busier. A team gets the workers the system gives it: when a thread
// cannot be started it goes on with those it has, down to the calling thread
// alone.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <vector>

#include "threads/cpu_share.h"
#include "threads/thread.h"

namespace threads {

// Work for the calling thread once the items lo..through of a range are done,
// while the others go on with the rest of it (the solver's next block, started
// as soon as the rows it reads are up to date).
struct LeadTask {
  std::int32_t through = 0;
  std::function<void()> run;
};

class WorkTeam {
 public:
  // Starts up to `workers` threads. Items are claimed `claim` at a time.
  // `share`, when given, counts CPUs that other work keeps busy meanwhile: a
  // team large enough has as many workers sit each range out (asleep), read
  // when the range starts, and take part again once they are given back.
  explicit WorkTeam(int workers, int claim = 4, const CpuShare* share = nullptr);
  // Stops and joins every worker.
  ~WorkTeam();
  WorkTeam(const WorkTeam&) = delete;
  WorkTeam& operator=(const WorkTeam&) = delete;

  // The workers started, beside the calling thread.
  int Workers() const { return static_cast<int>(threads_.size()); }
  // The workers that took part in the last range: those not sitting it out.
  int TakingPart() const { return active_.load(std::memory_order_relaxed); }

  // Runs item(j) for every j in lo..hi, each once, over the workers and the
  // calling thread, which calls poll() between its claims and while it waits
  // (at least every few milliseconds). Returns false when some item returned
  // false. With a lead task, the calling thread runs it (once) as soon as every
  // item up to lead->through is done, and then goes on with the range. The
  // first exception from poll(), from an item or from the lead task stops the
  // range, waits for the workers to leave it and passes on.
  bool Run(std::int32_t lo, std::int32_t hi, const std::function<bool(std::int32_t)>& item,
           const std::function<void()>& poll, const LeadTask* lead = nullptr);

 private:
  void WorkerLoop(int index);
  int SittingOut() const;
  void WaitForRange(std::uint64_t seen, bool spin);
  void Work(const std::function<void()>* poll, const LeadTask* lead);
  void WaitForLeadItems(const std::function<void()>& poll);
  void RunLead(const LeadTask& lead, const std::function<void()>& poll);
  void WaitForWorkers(const std::function<void()>* poll);
  void Fail();

  const std::int32_t claim_;
  const CpuShare* const share_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  std::atomic<std::uint64_t> generation_{0};
  std::atomic<bool> quit_{false};
  std::atomic<bool> stop_{false};
  std::atomic<bool> failed_{false};
  std::atomic<int> busy_{0};
  std::atomic<int> active_{0};  // the workers 0..active_ - 1 take part in the range
  std::atomic<std::int32_t> next_{0};
  std::int32_t hi_ = 0;
  // The items lo..lead_through_ of the range, and how many of them are done.
  std::int32_t lead_through_ = 0;
  std::int32_t lead_items_ = 0;
  std::atomic<std::int32_t> lead_done_{0};
  const std::function<bool(std::int32_t)>* item_ = nullptr;
  std::exception_ptr error_;
  std::vector<Thread> threads_;  // last: started once everything above exists
};

}  // namespace threads
