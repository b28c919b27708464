#pragma once

// A task on a thread of its own, so that the calling thread stays free for
// other work meanwhile. The task never touches what belongs to the calling
// thread: it looks at a stop flag through its poll instead, and what it raises
// is carried back to the calling thread. When no thread can be started, the
// task runs on the calling thread at once, in the serial order.

#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>

#include "threads/thread.h"

namespace threads {

// Called by a long task between its steps; may throw to end the task.
using Poll = std::function<void()>;

class BackgroundTask {
 public:
  // Runs work(poll) on a new thread; the poll it is given throws once Stop has
  // been called. When no thread can be started, work runs here at once with
  // `here_poll`. The destructor stops and joins, on every path.
  BackgroundTask(std::function<void(const Poll&)> work, const Poll& here_poll);
  ~BackgroundTask();
  BackgroundTask(const BackgroundTask&) = delete;
  BackgroundTask& operator=(const BackgroundTask&) = delete;

  // Waits for the task to end, calling `poll` about every 10 ms, then raises
  // what the task raised. When `poll` throws, the task is stopped and the
  // exception goes on, unless the task had already failed: its own error
  // comes first.
  void Finish(const Poll& poll);

  // Makes the task stop at its next poll and waits for its thread. Does nothing
  // once the thread has been joined.
  void Stop() noexcept;

  // Raises what the task raised, once its thread has been joined; a stopped
  // task raised nothing.
  void RethrowFailure() const;

  // Whether the task ran on a thread of its own.
  bool Threaded() const { return thread_.Started(); }

 private:
  struct Stopped {};  // what the work's poll throws after Stop

  void Run(const Poll& poll);

  std::function<void(const Poll&)> work_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::condition_variable ended_cv_;
  bool ended_ = false;          // under mutex_
  std::exception_ptr failure_;  // set by Run before ended_
  Thread thread_;
};

}  // namespace threads
