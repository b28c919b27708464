#pragma once

// The stiffness dump on a thread of its own (threads::BackgroundTask), so that
// the calling thread stays free for the console and, when there are CPUs
// enough, for the phases after the dump. The dump's thread never touches the
// console: it looks at a stop flag instead, and what it raises is carried back
// to the calling thread.

#include <functional>

#include "threads/background_task.h"
#include "threads/cpu_share.h"

namespace analysis {

// Called by a long task between its steps; may throw to end the task.
using DumpPoll = threads::Poll;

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
  // thread can be started, `work` runs here at once with `here_poll`. While
  // the work runs, `cpus` CPUs are held in `share` (when given).
  BackgroundDump(RunningDump& running, std::function<void(const DumpPoll&)> work,
                 const DumpPoll& here_poll, threads::CpuShare* share = nullptr, int cpus = 1);
  ~BackgroundDump();
  BackgroundDump(const BackgroundDump&) = delete;
  BackgroundDump& operator=(const BackgroundDump&) = delete;

  // Waits for the dump to end, calling `poll` about every 10 ms, then raises
  // what the dump raised. When `poll` throws, the dump is stopped and the
  // exception goes on, unless the dump had already failed: its own error
  // comes first, as it would have been raised before anything after it.
  void Finish(const DumpPoll& poll) { task_.Finish(poll); }

  // Makes the dump stop at its next poll (its file keeps whole lines) and waits
  // for its thread. Does nothing once the thread has been joined.
  void Stop() noexcept { task_.Stop(); }

  // Raises what the dump raised, once its thread has been joined; a stopped
  // dump raised nothing.
  void RethrowFailure() const { task_.RethrowFailure(); }

 private:
  RunningDump& running_;
  threads::BackgroundTask task_;
};

}  // namespace analysis
