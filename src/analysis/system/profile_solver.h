#pragma once

// The solver on the profile form of AugmentedSystem. It runs the same sweeps,
// exchanges, back substitution and rank count as the dense solver and gives
// every stored entry the same extended-precision operations in the same order;
// it leaves out only work whose result is known: a row update beyond the pivot
// equation's last coefficient subtracts f x 0, and an equation whose profile
// does not hold an unknown has a zero coefficient for it.

#include "analysis/phase_poll.h"
#include "analysis/system/augmented_system.h"
#include "analysis/system/solver.h"

namespace analysis {

// Reduces the profile system s in place (see Solve) and returns the two ranks.
Ranks SolveProfile(AugmentedSystem& s, PhasePoll& poll, const SolverOptions& options);

}  // namespace analysis
