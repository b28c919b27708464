#pragma once

// The main procedure: title, prompt, tag check, the phases in order, and the one
// trap for numbered errors.

#include <string>

#include "analysis/system/solver.h"
#include "console/console_window.h"

namespace analysis {

// How the phases keep their tables: `dense` holds the structure stiffness and
// the system with every entry stored and dumps it value by value on the
// calling thread, before anything after it (the reference form, for tests and
// benchmarks); otherwise both are kept by their profiles, and solver.threads
// also sets the threads of the dump.
struct AnalysisOptions {
  bool dense = false;
  SolverOptions solver;
  // With at least this many CPUs to run on (the affinity mask), the profile
  // form writes "fem.txt" while the system is prepared and solved; with fewer,
  // the dump ends before the preparation begins.
  int overlap_from_cpus = 4;
  // Without it "fem.txt" is created and closed as always but the stiffness is
  // not written into it (it holds only its closing byte); the program always
  // writes it, the companion leaves it out on request.
  bool stiffness_dump = true;
  // Where a finished run leaves its one line (English) when the equilibrium of
  // its result shows a mechanism, empty otherwise; the caller prints it on
  // standard error once the console has closed. nullptr: not looked at.
  std::string* mechanism_note = nullptr;
};

// The whole run, from the title screen to the closed console. No exception leaves
// it; it returns once the run has ended.
void RunMainProcedure(console::ConsoleWindow& console, const AnalysisOptions& options = {});

}  // namespace analysis
