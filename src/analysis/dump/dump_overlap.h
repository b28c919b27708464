#pragma once

// The phases after the stiffness dump, run while the dump goes on in the
// background, so that the run shows and leaves exactly what it would had the
// dump ended before they began. The phases never reach the screen: what they
// end with (an error, no solution) is shown by the main procedure's trap once
// it has left them.

#include <functional>

#include "analysis/dump/background_dump.h"
#include "analysis/phase_poll.h"

namespace analysis {

// Waits for `dump` to end, with the poll's looks meanwhile, and raises what
// the dump raised (BackgroundDump::Finish).
void WaitForDump(BackgroundDump& dump, PhasePoll& poll);

// Runs phases() on the calling thread while `dump` runs, then waits for the
// dump. When a phase raises, the dump is finished first, as it would have
// ended before the phase began, and its own error, if it failed, goes on in
// place of the phase's. When a look of the poll ends the run
// (common::EndOfRun), the dump stops where it is, its file keeping whole lines.
void RunBesideDump(BackgroundDump& dump, PhasePoll& poll, const std::function<void()>& phases);

}  // namespace analysis
