#pragma once

// Worker threads that share out independent row updates: the calling thread
// hands out a range of rows and works on it too, the workers claim rows in
// small chunks as they become free (the cores of one machine differ in speed,
// so fixed shares would leave some idle). Between two ranges a worker spins a
// short while and then sleeps, so that a busy machine is not kept busier.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace analysis {

// Work for the calling thread once the rows lo..through of a range are done,
// while the others go on with the rest of it: the next block's own serial part,
// started as soon as the rows it reads are up to date.
struct LeadTask {
  std::int32_t through = 0;
  std::function<void()> run;
};

// The CPUs this process may run on (its affinity mask, so that taskset counts).
int AvailableCpus();

// The threads a thread setting takes: 0 or less one per available CPU, never
// more than those.
int ThreadsFor(int setting);

class RowUpdateTeam {
 public:
  // `held`, when given, counts CPUs that other work keeps busy meanwhile: a
  // team large enough has as many workers sit each range out (asleep), read
  // when the range starts.
  explicit RowUpdateTeam(int workers, const std::atomic<int>* held = nullptr);
  // Stops and joins every worker.
  ~RowUpdateTeam();
  RowUpdateTeam(const RowUpdateTeam&) = delete;
  RowUpdateTeam& operator=(const RowUpdateTeam&) = delete;

  // Runs update(j) for every j in lo..hi, each once, over the workers and the
  // calling thread, which calls poll() between its chunks and while it waits
  // (at least every few milliseconds). Returns false when some update returned
  // false. With a lead task, the calling thread runs it (once) as soon as every
  // row up to lead->through has been updated, and then goes on with the range.
  // An exception from poll(), from an update or from the lead task stops the
  // range, waits for the workers to leave it and passes on.
  bool Run(std::int32_t lo, std::int32_t hi, const std::function<bool(std::int32_t)>& update,
           const std::function<void()>& poll, const LeadTask* lead = nullptr);

 private:
  void WorkerLoop(int index);
  int SittingOut() const;
  void WaitForRange(std::uint64_t seen, bool spin);
  void Work(const std::function<void()>* poll, const LeadTask* lead);
  void WaitForLeadRows(const std::function<void()>& poll);
  void RunLead(const LeadTask& lead, const std::function<void()>& poll);
  void WaitForWorkers(const std::function<void()>* poll);

  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  std::atomic<std::uint64_t> generation_{0};
  std::atomic<bool> quit_{false};
  std::atomic<bool> stop_{false};
  std::atomic<bool> failed_{false};
  std::atomic<int> busy_{0};
  const std::atomic<int>* held_ = nullptr;
  std::atomic<int> active_{0};  // the workers 0..active_ - 1 take part in the range
  std::atomic<std::int32_t> next_{0};
  std::int32_t hi_ = 0;
  // The rows lo..lead_through_ of the range, and how many of them are done.
  std::int32_t lead_through_ = 0;
  std::int32_t lead_rows_ = 0;
  std::atomic<std::int32_t> lead_done_{0};
  const std::function<bool(std::int32_t)>* update_ = nullptr;
  std::exception_ptr error_;
};

}  // namespace analysis
