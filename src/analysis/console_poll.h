#pragma once

// The phases' poll on the run's console: its message check.

#include "analysis/phase_poll.h"
#include "console/console_window.h"

namespace analysis {

class ConsolePoll final : public PhasePoll {
 public:
  explicit ConsolePoll(console::ConsoleWindow& console) : console_(console) {}

  void Step() override { console_.CheckMessages(); }
  void Now() override { console_.CheckMessagesNow(); }

 private:
  console::ConsoleWindow& console_;
};

}  // namespace analysis
