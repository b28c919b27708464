#include "console/stream/terminal_echo.h"

#include <unistd.h>

#include <atomic>
#include <csignal>

namespace console {
namespace {

// The saved settings live where a signal handler can reach them: a process has
// one terminal and at most one stream console. The handler may run on any thread,
// so the descriptor that says whether they are saved is a lock-free atomic.
std::atomic<int> saved_fd{-1};
static_assert(std::atomic<int>::is_always_lock_free);
struct termios saved_settings {};
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGQUIT, SIGHUP};
struct sigaction previous[4];

void PutSettingsBack() {
  const int fd = saved_fd.load();
  if (fd >= 0) tcsetattr(fd, TCSANOW, &saved_settings);
}

void RestoreHandlers() {
  for (int i = 0; i < 4; ++i) sigaction(kSignals[i], &previous[i], nullptr);
}

// Only async-signal-safe calls: the settings, the previous handlers, and the
// signal again, delivered once this handler returns.
extern "C" void PutBackAndPassOn(int number) {
  PutSettingsBack();
  saved_fd = -1;
  RestoreHandlers();
  raise(number);
}

}  // namespace

TerminalEchoOff::TerminalEchoOff(int fd) {
  if (saved_fd >= 0 || !isatty(fd) || tcgetattr(fd, &saved_settings) != 0) return;
  struct termios quiet = saved_settings;
  quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL);
  struct sigaction action {};
  action.sa_handler = PutBackAndPassOn;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int i = 0; i < 4; ++i) sigaction(kSignals[i], &action, &previous[i]);
  saved_fd = fd;
  if (tcsetattr(fd, TCSANOW, &quiet) != 0) {
    saved_fd = -1;
    RestoreHandlers();
    return;
  }
  switched_ = true;
}

TerminalEchoOff::~TerminalEchoOff() {
  if (!switched_ || saved_fd < 0) return;
  PutSettingsBack();
  saved_fd = -1;
  RestoreHandlers();
}

}  // namespace console
