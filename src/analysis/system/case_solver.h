#pragma once

// Several load cases solved at once. The coefficients of AugmentedSystem are
// reduced once, and every case right-hand side beside S(n + 1, e)
// (AugmentedSystem::AddCaseColumns) gets the operations that S(n + 1, e) gets,
// in the same order: the same factors, exchanges, scalings and back
// substitution. A case's solution therefore has the bits that a solve with
// that right-hand side alone in S(n + 1, e) gives. The coefficients decide the
// pivots and their errors for all cases; only the augmented rank and an
// overflow of a right-hand side's own values belong to one case.

#include <cstdint>
#include <vector>

#include "analysis/phase_poll.h"
#include "analysis/system/augmented_system.h"
#include "analysis/system/solver.h"

namespace analysis {

struct CaseOutcome {
  // The rank of the coefficients and the case's augmented rank: they differ
  // where the case loads an equation that has no coefficient left.
  Ranks ranks;
  // A value of the case overflowed: a solve of this case alone raises 6.
  bool overflow = false;

  bool Solved() const { return !overflow && ranks.rank == ranks.augmented_rank; }
};

// Reduces the profile system s (n equations, its case columns beside them) in
// place, as Solve does, and returns one outcome per case (SolveCases,
// analysis/solve.h, also takes the dense form). What the coefficients raise (a zero
// pivot: 11 or 5; an overflow of a coefficient or of S(n + 1, e): 6) is raised
// for all cases. After it, CaseValue(c, e) is case c's solution for unknown e.
std::vector<CaseOutcome> SolveProfileCases(AugmentedSystem& s, PhasePoll& poll,
                                           const SolverOptions& options = {});

}  // namespace analysis
