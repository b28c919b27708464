#pragma once

// The phases after the stiffness dump, run while the dump goes on in the
// background, so that the run shows and leaves exactly what it would had the
// dump ended before they began.

#include <functional>

#include "analysis/dump/background_dump.h"
#include "console/console_window.h"

namespace analysis {

// Waits for `dump` to end, looking at the console's events meanwhile, and
// raises what the dump raised (BackgroundDump::Finish).
void WaitForDump(BackgroundDump& dump, console::ConsoleWindow& console);

// Runs phases(front) on the calling thread while `dump` runs, then waits for
// the dump. `front` passes the phases' message checks on to `console`; before
// anything they would show (text, a message box, a prompt) it waits for the
// dump, whose error, if it failed, is raised instead. When a phase raises, the
// dump is finished first, as it would have ended before the phase began, and
// its own error, if it failed, goes on in place of the phase's. When the
// console ends the run (common::EndOfRun from a message check), the dump stops
// where it is, its file keeping whole lines.
void RunBesideDump(BackgroundDump& dump, console::ConsoleWindow& console,
                   const std::function<void(console::ConsoleWindow& front)>& phases);

}  // namespace analysis
