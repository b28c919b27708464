#include "analysis/system/case_solver.h"

#include <algorithm>
#include <cmath>

#include "analysis/system/profile_solver.h"

namespace analysis {

namespace {

// The augmented rank of every case after the profile solver: the rank count
// has already cleared the small diagonals, so an equation with no non-zero
// coefficient left is one whose right-hand side only some cases load.
std::vector<CaseOutcome> CountCaseRanks(const AugmentedSystem& s, const Ranks& ranks,
                                        PhasePoll& poll) {
  const std::int32_t n = s.Size().last;
  std::vector<CaseOutcome> outcomes(static_cast<std::size_t>(s.CaseCount()));
  for (CaseOutcome& outcome : outcomes) outcome.ranks = {ranks.rank, ranks.rank};
  for (std::int32_t e = 1; e <= n; ++e) {
    poll.Step();
    const ProfileRow& row = s.Row(e);
    bool empty = true;
    for (std::int32_t u = std::max(row.first, 1); u <= std::min(row.last, n) && empty; ++u) {
      empty = row.values[u - row.first] == 0.0;
    }
    for (std::int32_t c = 0; c < s.CaseCount(); ++c) {
      const double value = row.case_rhs[c];
      if (empty && value != 0.0) ++outcomes[static_cast<std::size_t>(c)].ranks.augmented_rank;
      if (!std::isfinite(value)) outcomes[static_cast<std::size_t>(c)].overflow = true;
    }
  }
  return outcomes;
}

}  // namespace

std::vector<CaseOutcome> SolveProfileCases(AugmentedSystem& s, PhasePoll& poll,
                                           const SolverOptions& options) {
  const Ranks ranks = SolveProfile(s, poll, options);
  return CountCaseRanks(s, ranks, poll);
}

}  // namespace analysis
