#pragma once

// The solve of a prepared system in whichever form it has: by profile, or, for
// a system of fractional size, which has no profile form, dense. The dense
// solvers are the reference forms of reference/; they also serve the program
// for those sizes.

#include <vector>

#include "analysis/phase_poll.h"
#include "analysis/system/augmented_system.h"
#include "analysis/system/case_solver.h"
#include "analysis/system/solver.h"

namespace analysis {

// Reduces S (n equations, n unknowns) in place and returns the rank and the
// augmented rank. A zero pivot met by the elimination raises 11 (5 for 0 / 0);
// an overflow raises 6. The profile form and the dense form give the same bits,
// apart from the signs of zeros.
Ranks Solve(AugmentedSystem& s, PhasePoll& poll, const SolverOptions& options = {});

// Reduces s and its case columns in place, as Solve does, and returns one
// outcome per case (see system/case_solver.h).
std::vector<CaseOutcome> SolveCases(AugmentedSystem& s, PhasePoll& poll,
                                    const SolverOptions& options = {});

}  // namespace analysis
