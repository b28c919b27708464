#pragma once

// The main procedure: title, prompt, tag check, the phases in order, and the one
// trap for numbered errors.

#include "console/console_window.h"

namespace analysis {

// The whole run, from the title screen to the closed console. No exception leaves
// it; it returns once the run has ended.
void RunMainProcedure(console::ConsoleWindow& console);

}  // namespace analysis
