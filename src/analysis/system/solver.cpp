#include "analysis/system/solver.h"

#include "analysis/reference/dense_solver.h"
#include "analysis/system/profile_solver.h"

namespace analysis {

Ranks Solve(AugmentedSystem& s, PhasePoll& poll, const SolverOptions& options) {
  return s.Dense() ? SolveDense(s, poll) : SolveProfile(s, poll, options);
}

void TestSolvability(const Ranks& ranks) {
  if (ranks.rank != ranks.augmented_rank) RaiseNoSolution();
}

void RaiseNoSolution() { throw NoSolution{}; }

}  // namespace analysis
