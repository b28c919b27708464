#include "analysis/system/profile_solver.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <utility>
#include <vector>

#include "analysis/system/profile_updates.h"
#include "common/arithmetic.h"
#include "common/error_number.h"

namespace analysis {

namespace {

// The reach of every unknown: reach[u] is the last equation position whose
// profile starts at or before u, so that no equation after it holds unknown u.
// Elimination never moves a profile's start; an exchange does, and the reach is
// formed again after each.
std::vector<std::int32_t> ReachOfUnknowns(const AugmentedSystem& s) {
  const std::int32_t n = s.Size().last;
  std::vector<std::int32_t> reach(static_cast<std::size_t>(n) + 2, 0);
  for (std::int32_t k = 1; k <= n; ++k) {
    const ProfileRow& row = s.Row(k);
    if (row.last < row.first || row.last < 1) continue;
    const auto start = static_cast<std::size_t>(std::max(row.first, 1));
    if (start <= static_cast<std::size_t>(n)) reach[start] = std::max(reach[start], k);
  }
  for (std::size_t u = 1; u < reach.size(); ++u) reach[u] = std::max(reach[u], reach[u - 1]);
  return reach;
}

class ProfileSweeps {
 public:
  ProfileSweeps(AugmentedSystem& s, PhasePoll& poll, const SolverOptions& options)
      : s_(s), n_(s.Size().last), updates_(s, poll, options) {}

  // One sweep. Both cursors advance together; an unknown without any equation
  // to pivot on moves the unknown cursor alone. The first sweep eliminates after
  // every pivot, the second (`second`) eliminates only at pivots found on the
  // diagonal and merely exchanges elsewhere.
  void Sweep(bool second) {
    reach_ = ReachOfUnknowns(s_);
    updates_.StartSweep();
    std::int32_t u = 0;
    std::int32_t e = 0;
    for (;;) {
      ++u;
      ++e;
      if (u == e && s_.Row(e).At(u) != 0.0) {
        // A run of pivots on the diagonal: the updates may be spread and
        // blocked, and the run ends before the first step that is not one.
        const std::int32_t done = updates_.EliminateDiagonalRun(e, reach_);
        u = e = e + done - 1;
        if (e == n_) return;
        continue;
      }
      // The position an exchange fills: the equation cursor, except in the
      // second sweep and right after a skipped unknown, where it is the unknown
      // cursor.
      std::int32_t p = second ? u : e;
      bool eliminate = false;
      for (;;) {
        const double coefficient = s_.Row(e).At(u);
        if (u == e && coefficient != 0.0) {
          eliminate = true;
          break;
        }
        // The second sweep takes the current equation itself when it holds the
        // unknown; otherwise a later equation that holds it comes to position p.
        const std::int32_t q = second && coefficient != 0.0 ? e : FindLaterEquationWith(u);
        if (q != 0) {
          Exchange(p, q);
          eliminate = !second;
          break;
        }
        // No equation holds unknown u: it stays free, and the next unknown is
        // tried at the same equation position.
        ++u;
        if (u == n_ + 1) return;
        p = u;
      }
      if (eliminate) updates_.Eliminate(u, e, reach_);
      if (e == n_ || u == n_) return;  // the last equation or unknown
    }
  }

 private:
  // The first equation k = u + 1..n with S(u, k) != 0, or 0 when none has one.
  std::int32_t FindLaterEquationWith(std::int32_t u) const {
    const std::int32_t end = std::min(n_, reach_[static_cast<std::size_t>(u)]);
    for (std::int32_t k = u + 1; k <= end; ++k) {
      if (s_.Row(k).At(u) != 0.0) return k;
    }
    return 0;
  }

  // Equations p and q trade places and the one arriving at p is negated,
  // right-hand side included. Outside its profile the arriving equation's zeros
  // keep their sign, which nothing reads.
  void Exchange(std::int32_t p, std::int32_t q) {
    std::swap(s_.Row(p), s_.Row(q));
    ProfileRow& arrived = s_.Row(p);
    for (std::int32_t i = std::max(arrived.first, 1); i <= arrived.last; ++i) {
      arrived.Cell(i) = -arrived.Cell(i);
    }
    arrived.rhs = -arrived.rhs;
    for (std::int32_t c = 0; c < arrived.case_count; ++c)
      arrived.case_rhs[c] = -arrived.case_rhs[c];
    reach_ = ReachOfUnknowns(s_);
  }

  AugmentedSystem& s_;
  const std::int32_t n_;
  ProfileUpdates updates_;
  std::vector<std::int32_t> reach_;
};

// The first equation position whose profile reaches unknown k or beyond, for
// every k: no equation before it holds unknown k.
std::vector<std::int32_t> FirstReachingEquation(const AugmentedSystem& s) {
  const std::int32_t n = s.Size().last;
  std::vector<std::int32_t> from(static_cast<std::size_t>(n) + 2, n + 1);
  for (std::int32_t j = n; j >= 1; --j) {
    const ProfileRow& row = s.Row(j);
    if (row.last < row.first) continue;
    const auto end = static_cast<std::size_t>(std::min(row.last, n));
    from[end] = std::min(from[end], j);
  }
  for (std::size_t k = from.size() - 1; k-- > 1;) from[k] = std::min(from[k], from[k + 1]);
  return from;
}

// Normalises every pivot equation k = n..1 (g = 1 / S(k, k) rounded; S(i, k) x g
// for i = k..n + 1) and moves its value up: S(n + 1, j) -= S(k, j) x S(n + 1, k),
// S(k, j) = 0 for the equations j < k whose profile holds k. An equation with
// S(k, k) = 0 is skipped.
void BackSubstitute(AugmentedSystem& s, PhasePoll& poll) {
  const std::int32_t n = s.Size().last;
  const std::vector<std::int32_t> from = FirstReachingEquation(s);
  for (std::int32_t k = n; k >= 1; --k) {
    poll.Step();
    ProfileRow& row = s.Row(k);
    const double diagonal = row.At(k);
    if (diagonal == 0.0) continue;
    const double g = common::StoreDouble(common::Divide(1.0L, static_cast<long double>(diagonal)));
    const long double scale = static_cast<long double>(g);
    for (std::int32_t i = k; i <= row.last; ++i) {
      row.Cell(i) = common::StoreDouble(static_cast<long double>(row.Cell(i)) * scale);
    }
    row.rhs = common::StoreDouble(static_cast<long double>(row.rhs) * scale);
    // A case's overflow is that case's alone: it stays an infinity or a NaN,
    // which the case solver looks for afterwards.
    for (std::int32_t c = 0; c < row.case_count; ++c) {
      row.case_rhs[c] = static_cast<double>(static_cast<long double>(row.case_rhs[c]) * scale);
    }
    const long double value = static_cast<long double>(row.rhs);
    for (std::int32_t j = k - 1; j >= from[static_cast<std::size_t>(k)]; --j) {
      ProfileRow& above = s.Row(j);
      if (k < above.first || k > above.last) continue;
      above.rhs = common::StoreDouble(static_cast<long double>(above.rhs) -
                                      static_cast<long double>(above.Cell(k)) * value);
      for (std::int32_t c = 0; c < above.case_count; ++c) {
        above.case_rhs[c] = static_cast<double>(static_cast<long double>(above.case_rhs[c]) -
                                                static_cast<long double>(above.Cell(k)) *
                                                    static_cast<long double>(row.case_rhs[c]));
      }
      above.Cell(k) = 0.0;
    }
  }
}

// A diagonal below 1 / 10^7 becomes 0 (and stays so). An equation with a non-zero
// coefficient counts for both ranks; one with none but a non-zero right-hand side
// counts for the augmented rank only.
Ranks CountRanks(AugmentedSystem& s, PhasePoll& poll) {
  const long double pivot_floor = 1.0L / 10000000.0L;
  const std::int32_t n = s.Size().last;
  Ranks ranks;
  for (std::int32_t e = 1; e <= n; ++e) {
    poll.Step();
    ProfileRow& row = s.Row(e);
    if (e >= row.first && e <= row.last &&
        std::fabs(static_cast<long double>(row.Cell(e))) < pivot_floor) {
      row.Cell(e) = 0.0;
    }
    std::int32_t count = 0;
    for (std::int32_t u = std::max(row.first, 1); u <= std::min(row.last, n); ++u) {
      if (row.Cell(u) != 0.0) ++count;
    }
    if (count != 0) {
      ++ranks.rank;
      ++ranks.augmented_rank;
    } else if (row.rhs != 0.0) {
      ++ranks.augmented_rank;
    }
  }
  return ranks;
}

}  // namespace

Ranks SolveProfile(AugmentedSystem& s, PhasePoll& poll, const SolverOptions& options) {
  assert(!s.Dense() && s.Size().rhs == s.Size().last + 1);
  {
    ProfileSweeps sweeps(s, poll, options);
    sweeps.Sweep(false);
    sweeps.Sweep(true);
  }
  BackSubstitute(s, poll);
  return CountRanks(s, poll);
}

}  // namespace analysis
