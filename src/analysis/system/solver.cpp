/*
 * Raises an exception as soon as the rank and the augmented rank differ.
 */
#include "analysis/system/solver.h"

namespace analysis {

void TestSolvability(const Ranks& ranks) {
  if (ranks.rank != ranks.augmented_rank) RaiseNoSolution();
}

void RaiseNoSolution() { throw NoSolution{}; }

}  // namespace analysis
