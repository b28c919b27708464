#pragma once

// The dense solver with load cases, exactly as the rules of the elimination
// state it for one right-hand side, with every case right-hand side taken
// along wherever S(n + 1, e) is: the reference that the case solver is tested
// against, and the form for systems of fractional size.

#include <vector>

#include "analysis/phase_poll.h"
#include "analysis/system/augmented_system.h"
#include "analysis/system/case_solver.h"

namespace analysis {

// Reduces the dense system s and its case columns in place (see SolveCases).
std::vector<CaseOutcome> SolveDenseCases(AugmentedSystem& s, PhasePoll& poll);

}  // namespace analysis
