#include "console/run_signals.h"

#include <atomic>
#include <csignal>

namespace console {
namespace {

// Written only by the handler, read by the console: nothing else happens inside
// the handler, which is all a handler may safely do. The handler may run on any
// thread of the process and the console looks on its own, so the flags are
// atomic, and lock-free so that a handler may touch them.
std::atomic<int> interrupted{0};
std::atomic<int> hung_up{0};
static_assert(std::atomic<int>::is_always_lock_free);

// SIGHUP stays last, so that a count of 2 leaves it out.
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kSignalCount = 3;
struct sigaction previous[kSignalCount];
bool ours[kSignalCount] = {};
bool installed = false;

extern "C" void RecordSignal(int number) {
  if (number == SIGHUP)
    hung_up.store(1);
  else
    interrupted.store(1);
}

}  // namespace

bool InstallSignalHandlers(EndingSignals which, InheritedIgnore ignored) {
  if (installed) return false;
  interrupted.store(0);
  hung_up.store(0);
  struct sigaction action {};
  action.sa_handler = RecordSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  const int count = which == EndingSignals::WithHangUp ? kSignalCount : kSignalCount - 1;
  for (int i = 0; i < kSignalCount; ++i) {
    ours[i] = false;
    if (i >= count || sigaction(kSignals[i], nullptr, &previous[i]) != 0) continue;
    if (ignored == InheritedIgnore::Keep && previous[i].sa_handler == SIG_IGN) continue;
    ours[i] = sigaction(kSignals[i], &action, nullptr) == 0;
  }
  installed = true;
  return true;
}

void RestoreSignalHandlers() {
  for (int i = 0; i < kSignalCount; ++i) {
    if (ours[i]) sigaction(kSignals[i], &previous[i], nullptr);
    ours[i] = false;
  }
  installed = false;
}

Interruption PendingInterruption() {
  if (hung_up.load() != 0) return Interruption::HangUp;
  if (interrupted.load() != 0) return Interruption::Interrupt;
  return Interruption::None;
}

}  // namespace console
