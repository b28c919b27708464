// A test aid preloaded into the program (LD_PRELOAD): it holds the run at a known
// point, so that a test can act (send a signal, close the window) while the run
// is surely there, on any machine however loaded.
//
//   SPFRAME_HOLD_FILE     the name of an output file (e.g. fem.txt): the first
//                         write into it waits, on the thread that makes it
//   SPFRAME_HOLD_REACHED  a FIFO the test reads: one line once the write waits
//   SPFRAME_HOLD_RELEASE  a FIFO the test may write a line into to let it go on
//
// The held write also goes on, without the test, once a thread joins the held
// thread or the thread that started it: that is how the program stops the
// stiffness dump when its run ends (the signal or the closed window has been
// seen), and the stop must not wait for a test that has nothing left to do.
// Both FIFOs are opened by the test for reading and writing beforehand, so no
// open here waits.

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

template <class F>
F Next(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

using OpenFn = int (*)(const char*, int, ...);
using OpenAtFn = int (*)(int, const char*, int, ...);
using WriteFn = ssize_t (*)(int, const void*, size_t);
using PwriteFn = ssize_t (*)(int, const void*, size_t, off_t);
using CloseFn = int (*)(int);
using JoinFn = int (*)(pthread_t, void**);
using CreateFn = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

std::atomic<int> watched_fd{-1};     // the descriptor of the named file, once created
std::atomic<bool> hold_used{false};  // the hold happens once
std::atomic<bool> holding{false};
std::atomic<pthread_t> held_thread{};
std::atomic<pthread_t> held_parent{};
int wake[2] = {-1, -1};  // written by a join of the held thread (or its starter)

thread_local pthread_t parent_of_this_thread{};

// Whether an open call passes a mode: with O_CREAT, or O_TMPFILE (whose bits
// include O_DIRECTORY's, so all of them must be there).
bool TakesMode(int flags) { return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE; }

bool IsWatchedName(const char* path) {
  const char* name = std::getenv("SPFRAME_HOLD_FILE");
  if (name == nullptr || path == nullptr) return false;
  const char* slash = std::strrchr(path, '/');
  return std::strcmp(slash != nullptr ? slash + 1 : path, name) == 0;
}

void Watch(const char* path, int flags, int fd) {
  if (fd >= 0 && (flags & O_CREAT) != 0 && IsWatchedName(path)) watched_fd.store(fd);
}

int RawOpen(const char* path, int flags) {
  static const OpenFn real = Next<OpenFn>("open");
  return real(path, flags | O_CLOEXEC);
}

// Tells the test that the run waits here, then waits for its line or a join.
void Hold() {
  static const WriteFn real_write = Next<WriteFn>("write");
  if (pipe2(wake, O_CLOEXEC) != 0) return;
  held_parent.store(parent_of_this_thread);
  held_thread.store(pthread_self());
  holding.store(true);
  const int reached = RawOpen(std::getenv("SPFRAME_HOLD_REACHED"), O_RDWR);
  const int release = RawOpen(std::getenv("SPFRAME_HOLD_RELEASE"), O_RDWR);
  if (reached >= 0) {
    const char line[] = "held\n";
    while (real_write(reached, line, sizeof line - 1) < 0 && errno == EINTR) {
    }
  }
  pollfd either[2] = {{release, POLLIN, 0}, {wake[0], POLLIN, 0}};
  while (release >= 0 && poll(either, 2, -1) < 0 && errno == EINTR) {
  }
  holding.store(false);
  if (reached >= 0) close(reached);
  if (release >= 0) close(release);
}

void BeforeWrite(int fd) {
  if (fd >= 0 && fd == watched_fd.load() && !hold_used.exchange(true)) Hold();
}

struct Start {
  void* (*routine)(void*);
  void* argument;
  pthread_t parent;
};

void* Started(void* raw) {
  const Start start = *static_cast<Start*>(raw);
  delete static_cast<Start*>(raw);
  parent_of_this_thread = start.parent;
  return start.routine(start.argument);
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
  static const OpenFn real = Next<OpenFn>("open");
  va_list list;
  va_start(list, flags);
  const mode_t mode = TakesMode(flags) ? va_arg(list, mode_t) : 0;
  va_end(list);
  const int fd = real(path, flags, mode);
  Watch(path, flags, fd);
  return fd;
}

int open64(const char* path, int flags, ...) {
  static const OpenFn real = Next<OpenFn>("open64");
  va_list list;
  va_start(list, flags);
  const mode_t mode = TakesMode(flags) ? va_arg(list, mode_t) : 0;
  va_end(list);
  const int fd = real(path, flags, mode);
  Watch(path, flags, fd);
  return fd;
}

int openat(int dir, const char* path, int flags, ...) {
  static const OpenAtFn real = Next<OpenAtFn>("openat");
  va_list list;
  va_start(list, flags);
  const mode_t mode = TakesMode(flags) ? va_arg(list, mode_t) : 0;
  va_end(list);
  const int fd = real(dir, path, flags, mode);
  Watch(path, flags, fd);
  return fd;
}

ssize_t write(int fd, const void* bytes, size_t count) {
  static const WriteFn real = Next<WriteFn>("write");
  BeforeWrite(fd);
  return real(fd, bytes, count);
}

ssize_t pwrite(int fd, const void* bytes, size_t count, off_t offset) {
  static const PwriteFn real = Next<PwriteFn>("pwrite");
  BeforeWrite(fd);
  return real(fd, bytes, count, offset);
}

ssize_t pwrite64(int fd, const void* bytes, size_t count, off_t offset) {
  static const PwriteFn real = Next<PwriteFn>("pwrite64");
  BeforeWrite(fd);
  return real(fd, bytes, count, offset);
}

int close(int fd) {
  static const CloseFn real = Next<CloseFn>("close");
  int expected = fd;
  if (fd >= 0) watched_fd.compare_exchange_strong(expected, -1);
  return real(fd);
}

int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*routine)(void*),
                   void* argument) {
  static const CreateFn real = Next<CreateFn>("pthread_create");
  Start* start = new (std::nothrow) Start{routine, argument, pthread_self()};
  if (start == nullptr) return EAGAIN;
  const int result = real(thread, attributes, Started, start);
  if (result != 0) delete start;
  return result;
}

int pthread_join(pthread_t thread, void** result) {
  static const JoinFn real = Next<JoinFn>("pthread_join");
  if (holding.load() &&
      (pthread_equal(thread, held_thread.load()) || pthread_equal(thread, held_parent.load()))) {
    const char byte = 1;
    static const WriteFn real_write = Next<WriteFn>("write");
    while (real_write(wake[1], &byte, 1) < 0 && errno == EINTR) {
    }
  }
  return real(thread, result);
}

}  // extern "C"
