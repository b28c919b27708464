#include "analysis/system/solver.h"

#include "analysis/reference/dense_solver.h"
#include "analysis/system/profile_solver.h"
#include "analysis/texts.h"
#include "common/error_number.h"

namespace analysis {

Ranks Solve(AugmentedSystem& s, console::ConsoleWindow& console, const SolverOptions& options) {
  return s.Dense() ? SolveDense(s, console) : SolveProfile(s, console, options);
}

void TestSolvability(const Ranks& ranks, console::ConsoleWindow& console) {
  if (ranks.rank != ranks.augmented_rank) FailSolvability(console);
}

void FailSolvability(console::ConsoleWindow& console) {
  console.ShowMessage(kErrorCaption, kNoSolution, console::MessageIcon::Exclamation);
  common::EndRun();
}

}  // namespace analysis
