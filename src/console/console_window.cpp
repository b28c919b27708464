#include "console/console_window.h"

namespace console {
namespace {

// How many CheckMessages calls pass between two looks at the clock: a look costs
// some 20 ns, and the loops call it at least every few microseconds.
constexpr long kCallsPerClockLook = 256;
constexpr std::chrono::milliseconds kMessageInterval{10};

}  // namespace

void ConsoleWindow::CheckClock() {
  countdown_ = kCallsPerClockLook;
  const auto now = std::chrono::steady_clock::now();
  if (now - last_processed_ < kMessageInterval) return;
  last_processed_ = now;
  ProcessMessages();
}

}  // namespace console
