/*
 * Chooses between the dense and the profile solvers by the form the system was created in; the
 * options reach the profile solvers alone, as the dense calls take none.
 */
#include "analysis/solve.h"

#include "analysis/reference/dense_case_solver.h"
#include "analysis/reference/dense_solver.h"
#include "analysis/system/profile_solver.h"

namespace analysis {

Ranks Solve(AugmentedSystem& s, PhasePoll& poll, const SolverOptions& options) {
  return s.Dense() ? SolveDense(s, poll) : SolveProfile(s, poll, options);
}

std::vector<CaseOutcome> SolveCases(AugmentedSystem& s, PhasePoll& poll,
                                    const SolverOptions& options) {
  if (s.Dense()) return SolveDenseCases(s, poll);
  return SolveProfileCases(s, poll, options);
}

}  // namespace analysis
