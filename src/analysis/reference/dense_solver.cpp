#include "analysis/reference/dense_solver.h"

#include <cassert>
#include <cmath>

#include "analysis/reference/dense_elimination.h"
#include "common/error_number.h"

namespace analysis {

namespace {

using dense_elimination::Cells;

// A diagonal below 1 / 10^7 becomes 0 (and stays so). An equation with a non-zero
// coefficient counts for both ranks; one with none but a non-zero right-hand side
// counts for the augmented rank only.
Ranks CountRanks(Cells& s, const SystemSize& size, PhasePoll& poll) {
  Ranks ranks;
  for (std::int32_t e = 1; e <= size.last; ++e) {
    poll.Step();
    const std::int32_t count = dense_elimination::CountCoefficients(s, e, size);
    if (count != 0) {
      ++ranks.rank;
      ++ranks.augmented_rank;
    } else if (s(size.rhs, e) != 0.0) {
      ++ranks.augmented_rank;
    }
  }
  return ranks;
}

}  // namespace

Ranks SolveDense(AugmentedSystem& system, PhasePoll& poll) {
  assert(system.Dense());
  Cells& s = system.DenseCells();
  const SystemSize& size = system.Size();
  dense_elimination::NoCaseColumns none;
  dense_elimination::Sweep(s, false, size, poll, none);
  dense_elimination::Sweep(s, true, size, poll, none);
  dense_elimination::BackSubstitute(s, size, poll, none);
  return CountRanks(s, size, poll);
}

}  // namespace analysis
