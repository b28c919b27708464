/*
 * Signal handlers that only set flags, and a poll that reads them. Installing saves the earlier
 * actions for restoring; reading a flag does not clear it.
 */
#include "console/terminal/terminal_signals.h"

#include <csignal>

namespace console {
namespace {

// Written inside a handler, hence volatile sig_atomic_t.
volatile std::sig_atomic_t interrupted = 0;
volatile std::sig_atomic_t hung_up = 0;

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction previous[3];
bool installed = false;

extern "C" void RecordSignal(int number) {
  if (number == SIGHUP)
    hung_up = 1;
  else
    interrupted = 1;
}

}  // namespace

void InstallSignalHandlers() {
  // Cleared before the handlers go in, so a signal they record is not wiped.
  interrupted = 0;
  hung_up = 0;
  struct sigaction action {};
  action.sa_handler = RecordSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  for (int i = 0; i < 3; ++i) sigaction(kSignals[i], &action, &previous[i]);
  installed = true;
}

void RestoreSignalHandlers() {
  if (!installed) return;
  // Both arrays share one index: previous[i] belongs to kSignals[i].
  for (int i = 0; i < 3; ++i) sigaction(kSignals[i], &previous[i], nullptr);
  installed = false;
}

Interruption PendingInterruption() {
  if (hung_up) return Interruption::HangUp;
  if (interrupted) return Interruption::Interrupt;
  return Interruption::None;
}

}  // namespace console
