// The signal flags under ThreadSanitizer: a signal handled on one thread (here the
// thread that raises it) is seen by a console looking on another, with no data
// race between the handler's write and the console's read. Built with
// -fsanitize=thread; a report makes the test fail (exit status 66).

#include <csignal>
#include <cstdio>
#include <thread>

#include "console/run_signals.h"

namespace {

// Raises `number` on a thread of its own and waits on this one until the flags
// show `expected`.
bool SeenFromAnotherThread(int number, console::Interruption expected) {
  console::InstallSignalHandlers();
  std::thread raiser([number] { std::raise(number); });
  while (console::PendingInterruption() != expected) std::this_thread::yield();
  raiser.join();
  console::RestoreSignalHandlers();
  return true;
}

}  // namespace

int main() {
  for (const int number : {SIGINT, SIGTERM}) std::signal(number, SIG_DFL);
  const bool seen = SeenFromAnotherThread(SIGINT, console::Interruption::Interrupt) &&
                    SeenFromAnotherThread(SIGTERM, console::Interruption::Interrupt) &&
                    SeenFromAnotherThread(SIGHUP, console::Interruption::HangUp);
  std::puts(seen ? "every signal seen" : "a signal was not seen");
  return seen ? 0 : 1;
}
