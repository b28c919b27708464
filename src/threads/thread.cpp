#include "threads/thread.h"

#include <atomic>
#include <exception>
#include <memory>
#include <utility>

namespace threads {
namespace {

// A worker's calls go a few frames deep over a few kilobytes of locals; the
// system's default of 8 MiB a thread only reserves address space.
constexpr std::size_t kStackBytes = std::size_t{2} << 20;

// Starts left before every further one is refused; negative: no limit.
std::atomic<int> starts_left{-1};

bool StartAllowed() {
  int left = starts_left.load();
  while (left >= 0) {
    if (left == 0) return false;
    if (starts_left.compare_exchange_weak(left, left - 1)) return true;
  }
  return true;
}

extern "C" void* RunBody(void* argument) {
  const std::unique_ptr<std::function<void()>> body(static_cast<std::function<void()>*>(argument));
  try {
    (*body)();
  } catch (...) {
    std::terminate();  // a body must carry its errors back itself
  }
  return nullptr;
}

}  // namespace

void RefuseThreadStartsAfter(int starts) { starts_left.store(starts < 0 ? -1 : starts); }

Thread::~Thread() { Join(); }

Thread::Thread(Thread&& other) noexcept
    : handle_(other.handle_), started_(std::exchange(other.started_, false)) {}

Thread& Thread::operator=(Thread&& other) noexcept {
  if (this != &other) {
    Join();
    handle_ = other.handle_;
    started_ = std::exchange(other.started_, false);
  }
  return *this;
}

bool Thread::Start(std::function<void()> body) noexcept {
  if (started_ || !StartAllowed()) return false;
  std::function<void()>* argument = nullptr;
  try {
    argument = new std::function<void()>(std::move(body));
  } catch (...) {
    return false;
  }
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) {
    delete argument;
    return false;
  }
  pthread_attr_setstacksize(&attributes, kStackBytes);
  const int error = pthread_create(&handle_, &attributes, RunBody, argument);
  pthread_attr_destroy(&attributes);
  if (error != 0) {
    delete argument;
    return false;
  }
  started_ = true;
  return true;
}

void Thread::Join() noexcept {
  if (!started_) return;
  pthread_join(handle_, nullptr);
  started_ = false;
}

}  // namespace threads
