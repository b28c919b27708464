// Loaded with LD_PRELOAD into the program under test: pthread_create succeeds
// SPFRAME_THREAD_STARTS times (unset: always) and then fails with EAGAIN, as a
// system out of tasks or address space would refuse it; with SPFRAME_CPUS set,
// the process' affinity mask reports that many CPUs, so that the program starts
// as many threads as on a machine of that size.

#include <dlfcn.h>
#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>

namespace {

std::atomic<long> starts_left{-2};  // -2: not read yet; -1: no limit

long StartsLeft() {
  long left = starts_left.load();
  if (left != -2) return left;
  const char* text = std::getenv("SPFRAME_THREAD_STARTS");
  left = text == nullptr ? -1 : std::strtol(text, nullptr, 10);
  long unread = -2;
  starts_left.compare_exchange_strong(unread, left);
  return starts_left.load();
}

bool TakeStart() {
  long left = StartsLeft();
  while (left >= 0) {
    if (left == 0) return false;
    if (starts_left.compare_exchange_weak(left, left - 1)) return true;
  }
  return true;
}

}  // namespace

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes,
                              void* (*start)(void*), void* argument) {
  using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
  static const auto real = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
  if (!TakeStart()) return EAGAIN;
  return real(thread, attributes, start, argument);
}

extern "C" int sched_getaffinity(pid_t pid, size_t size, cpu_set_t* set) {
  using Get = int (*)(pid_t, size_t, cpu_set_t*);
  static const auto real = reinterpret_cast<Get>(dlsym(RTLD_NEXT, "sched_getaffinity"));
  const char* text = std::getenv("SPFRAME_CPUS");
  if (text == nullptr) return real(pid, size, set);
  CPU_ZERO_S(size, set);
  for (long cpu = 0; cpu < std::strtol(text, nullptr, 10); ++cpu) CPU_SET_S(cpu, size, set);
  return 0;
}
