#include "analysis/dump/background_dump.h"

#include <chrono>
#include <system_error>
#include <utility>

namespace analysis {
namespace {

// How often the calling thread looks at its poll while it waits: the console's
// own interval between two looks at its events.
constexpr std::chrono::milliseconds kWaitStep{10};

}  // namespace

void RunningDump::Stop() noexcept {
  if (dump_ != nullptr) dump_->Stop();
}

BackgroundDump::BackgroundDump(RunningDump& running, std::function<void(const DumpPoll&)> work,
                               const DumpPoll& here_poll, int cpus)
    : running_(running), work_(std::move(work)) {
  held_cpus_.store(cpus);
  try {
    thread_ = std::thread([this] {
      Run([this] {
        if (stop_.load()) throw Stopped{};
      });
    });
  } catch (const std::system_error&) {
    Run(here_poll);  // the serial order, on the calling thread
  }
  running_.dump_ = this;
}

BackgroundDump::~BackgroundDump() {
  Stop();
  running_.dump_ = nullptr;
}

void BackgroundDump::Run(const DumpPoll& poll) {
  try {
    work_(poll);
  } catch (const Stopped&) {
  } catch (...) {
    failure_ = std::current_exception();
  }
  held_cpus_.store(0);
  const std::lock_guard lock(mutex_);
  ended_ = true;
  ended_cv_.notify_one();
}

void BackgroundDump::Finish(const DumpPoll& poll) {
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
  Join();
  RethrowFailure();
}

void BackgroundDump::Stop() noexcept {
  stop_.store(true);
  Join();
}

void BackgroundDump::RethrowFailure() const {
  if (failure_) std::rethrow_exception(failure_);
}

void BackgroundDump::Join() noexcept {
  if (thread_.joinable()) thread_.join();
}

}  // namespace analysis
