#pragma once

// One thread of the program's own. Starting one never throws: when the system
// refuses a thread (a task limit, the address space for its stack) or the
// memory to hand it its work, Start says so and the caller goes on without it.
// The stack is smaller than the system's default, since the work run on these
// threads is shallow and many threads' stacks together count against an
// address-space limit.

#include <pthread.h>

#include <functional>

namespace threads {

class Thread {
 public:
  Thread() = default;
  // Joins the thread if it was started and not joined yet.
  ~Thread();
  Thread(Thread&& other) noexcept;
  Thread& operator=(Thread&& other) noexcept;
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  // Runs body() on a new thread; false, with nothing started, when no thread
  // could be had. body must not throw.
  bool Start(std::function<void()> body) noexcept;
  bool Started() const { return started_; }
  // Waits for the thread to end; does nothing when none was started.
  void Join() noexcept;

 private:
  pthread_t handle_{};
  bool started_ = false;
};

// For tests: the next `starts` thread starts succeed and every one after them
// is refused, as a system out of threads would refuse them; a negative count
// refuses none (the default).
void RefuseThreadStartsAfter(int starts);

}  // namespace threads
