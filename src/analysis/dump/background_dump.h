#pragma once

// The stiffness dump on a thread of its own, so that the calling thread stays
// free for the console and, when there are CPUs enough, for the phases after
// the dump. The dump's thread never touches the console: it looks at a stop
// flag instead, and what it raises is carried back to the calling thread.

#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace analysis {

// Called by a long task between its steps; may throw to end the task.
using DumpPoll = std::function<void()>;

class BackgroundDump;

// Where the end of the run finds the dump that is running, so that it can be
// stopped before the files are closed: the file table may be touched by one
// thread at a time.
class RunningDump {
 public:
  RunningDump() = default;
  RunningDump(const RunningDump&) = delete;
  RunningDump& operator=(const RunningDump&) = delete;

  // Stops the running dump, if there is one, and waits for its thread.
  void Stop() noexcept;

 private:
  friend class BackgroundDump;
  BackgroundDump* dump_ = nullptr;
};

// Runs work(poll) on a new thread from construction until Finish or Stop, and
// is `running`'s dump meanwhile. The destructor stops and joins, on every path.
class BackgroundDump {
 public:
  // The poll that `work` is given throws once Stop has been called. When no
  // thread can be started, `work` runs here at once with `here_poll`. `cpus` is
  // how many CPUs the work keeps busy while it runs (HeldCpus).
  BackgroundDump(RunningDump& running, std::function<void(const DumpPoll&)> work,
                 const DumpPoll& here_poll, int cpus = 1);
  ~BackgroundDump();
  BackgroundDump(const BackgroundDump&) = delete;
  BackgroundDump& operator=(const BackgroundDump&) = delete;

  // Waits for the dump to end, calling `poll` about every 10 ms, then raises
  // what the dump raised. When `poll` throws, the dump is stopped and the
  // exception goes on, unless the dump had already failed: its own error
  // comes first, as it would have been raised before anything after it.
  void Finish(const DumpPoll& poll);

  // Makes the dump stop at its next poll (its file keeps whole lines) and waits
  // for its thread. Does nothing once the thread has been joined.
  void Stop() noexcept;

  // Raises what the dump raised, once its thread has been joined; a stopped
  // dump raised nothing.
  void RethrowFailure() const;

  // The CPUs the dump keeps busy: `cpus` while its work runs on its own
  // thread, 0 once the work has ended.
  const std::atomic<int>& HeldCpus() const { return held_cpus_; }

 private:
  struct Stopped {};  // what the work's poll throws after Stop

  void Run(const DumpPoll& poll);
  void Join() noexcept;

  RunningDump& running_;
  std::function<void(const DumpPoll&)> work_;
  std::atomic<bool> stop_{false};
  std::atomic<int> held_cpus_{0};
  std::mutex mutex_;
  std::condition_variable ended_cv_;
  bool ended_ = false;          // under mutex_
  std::exception_ptr failure_;  // set by Run before ended_
  std::thread thread_;
};

}  // namespace analysis
