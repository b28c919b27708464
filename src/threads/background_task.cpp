#include "threads/background_task.h"

#include <chrono>
#include <utility>

namespace threads {
namespace {

// How often the calling thread looks at its poll while it waits: the console's
// own interval between two looks at its events.
constexpr std::chrono::milliseconds kWaitStep{10};

}  // namespace

BackgroundTask::BackgroundTask(std::function<void(const Poll&)> work, const Poll& here_poll)
    : work_(std::move(work)) {
  const bool started = thread_.Start([this] {
    Run([this] {
      if (stop_.load()) throw Stopped{};
    });
  });
  if (!started) Run(here_poll);  // the serial order, on the calling thread
}

BackgroundTask::~BackgroundTask() { Stop(); }

void BackgroundTask::Run(const Poll& poll) {
  try {
    work_(poll);
  } catch (const Stopped&) {
  } catch (...) {
    failure_ = std::current_exception();
  }
  const std::lock_guard lock(mutex_);
  ended_ = true;
  ended_cv_.notify_one();
}

void BackgroundTask::Finish(const Poll& poll) {
  try {
    std::unique_lock lock(mutex_);
    while (!ended_cv_.wait_for(lock, kWaitStep, [this] { return ended_; })) {
      lock.unlock();
      poll();
      lock.lock();
    }
  } catch (...) {
    Stop();
    RethrowFailure();
    throw;
  }
  thread_.Join();
  RethrowFailure();
}

void BackgroundTask::Stop() noexcept {
  stop_.store(true);
  thread_.Join();
}

void BackgroundTask::RethrowFailure() const {
  if (failure_) std::rethrow_exception(failure_);
}

}  // namespace threads
