#pragma once

// The solver on the dense form of AugmentedSystem, exactly as the rules of the
// elimination state it: every sweep visits every equation after the pivot and
// every unknown up to the right-hand side. It serves the systems of fractional
// size and is the reference that the profile solver is tested against.

#include "analysis/phase_poll.h"
#include "analysis/system/augmented_system.h"
#include "analysis/system/solver.h"

namespace analysis {

// Reduces the dense system s in place (see Solve) and returns the two ranks.
Ranks SolveDense(AugmentedSystem& s, PhasePoll& poll);

}  // namespace analysis
