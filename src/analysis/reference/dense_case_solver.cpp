#include "analysis/reference/dense_case_solver.h"

#include <cassert>
#include <cmath>

#include "common/arithmetic.h"

namespace analysis {

namespace {

using Cells = common::Table2D<double>;

// The system with its case columns: equation e is S(1..n + 1, e) followed by
// case 0..count - 1.
struct CaseSystem {
  Cells& s;
  AugmentedSystem& whole;
  const SystemSize& size;
  std::int32_t cases;

  double& Case(std::int32_t c, std::int32_t e) { return whole.CaseCell(c, e); }
};

// Equations p and q trade places and the one arriving at p is negated, every
// right-hand side included.
void Exchange(CaseSystem& x, std::int32_t p, std::int32_t q) {
  double* const at_p = x.s.Slice(p);
  double* const at_q = x.s.Slice(q);
  for (std::int32_t i = 1; i <= x.size.last_column; ++i) {
    const double moved = at_q[i];
    at_q[i] = at_p[i];
    at_p[i] = -moved;
  }
  for (std::int32_t c = 0; c < x.cases; ++c) {
    const double moved = x.Case(c, q);
    x.Case(c, q) = x.Case(c, p);
    x.Case(c, p) = -moved;
  }
}

// S(i, j) = S(i, j) - f x S(i, e) for i = u..n + 1 and then every case, for
// every j after e, with f = S(u, j) / S(u, e) rounded to double; a row with
// f = 0 is left as it is. A case value is rounded without the overflow check:
// its overflow is the case's own.
void Eliminate(CaseSystem& x, std::int32_t u, std::int32_t e, PhasePoll& poll) {
  const double* const pivot_row = x.s.Slice(e);
  const long double pivot = static_cast<long double>(pivot_row[u]);
  for (std::int32_t j = e + 1; j <= x.size.last; ++j) {
    poll.Step();
    double* const row = x.s.Slice(j);
    const double f = common::StoreDouble(common::Divide(static_cast<long double>(row[u]), pivot));
    if (f == 0.0) continue;
    const long double factor = static_cast<long double>(f);
    for (std::int32_t i = u; i <= x.size.last_column; ++i) {
      row[i] = common::StoreDouble(static_cast<long double>(row[i]) -
                                   factor * static_cast<long double>(pivot_row[i]));
    }
    for (std::int32_t c = 0; c < x.cases; ++c) {
      x.Case(c, j) = static_cast<double>(static_cast<long double>(x.Case(c, j)) -
                                         factor * static_cast<long double>(x.Case(c, e)));
    }
  }
}

std::int32_t FindLaterEquationWith(const CaseSystem& x, std::int32_t u) {
  for (std::int32_t k = u + 1; k <= x.size.last; ++k) {
    if (x.s(u, k) != 0.0) return k;
  }
  return 0;
}

bool Equals(std::int32_t counter, long double bound) {
  return static_cast<long double>(counter) == bound;
}

// One sweep, as the single-case dense solver runs it.
void Sweep(CaseSystem& x, bool second, PhasePoll& poll) {
  std::int32_t u = 0;
  std::int32_t e = 0;
  for (;;) {
    ++u;
    ++e;
    std::int32_t p = second ? u : e;
    bool eliminate = false;
    for (;;) {
      const double coefficient = x.s(u, e);
      if (u == e && coefficient != 0.0) {
        eliminate = true;
        break;
      }
      const std::int32_t q = second && coefficient != 0.0 ? e : FindLaterEquationWith(x, u);
      if (q != 0) {
        Exchange(x, p, q);
        eliminate = !second;
        break;
      }
      ++u;
      if (Equals(u, x.size.n + 1.0L)) return;
      p = u;
    }
    if (eliminate) Eliminate(x, u, e, poll);
    if (Equals(e, x.size.n) || Equals(u, x.size.n)) return;
  }
}

// Normalises every pivot equation k = n..1, right-hand sides included, and
// moves its values up into the equations j = k - 1..1.
void BackSubstitute(CaseSystem& x, PhasePoll& poll) {
  const std::int32_t rhs = x.size.rhs;
  for (std::int32_t k = x.size.last; k >= 1; --k) {
    poll.Step();
    double* const row = x.s.Slice(k);
    if (row[k] == 0.0) continue;
    const double g = common::StoreDouble(common::Divide(1.0L, static_cast<long double>(row[k])));
    for (std::int32_t i = k; i <= x.size.last_column; ++i) {
      row[i] = common::StoreDouble(static_cast<long double>(row[i]) * static_cast<long double>(g));
    }
    for (std::int32_t c = 0; c < x.cases; ++c) {
      x.Case(c, k) =
          static_cast<double>(static_cast<long double>(x.Case(c, k)) * static_cast<long double>(g));
    }
    const long double value = static_cast<long double>(x.s(rhs, k));
    for (std::int32_t j = k - 1; j >= 1; --j) {
      double* const above = x.s.Slice(j);
      above[rhs] = common::StoreDouble(static_cast<long double>(above[rhs]) -
                                       static_cast<long double>(above[k]) * value);
      for (std::int32_t c = 0; c < x.cases; ++c) {
        x.Case(c, j) = static_cast<double>(static_cast<long double>(x.Case(c, j)) -
                                           static_cast<long double>(above[k]) *
                                               static_cast<long double>(x.Case(c, k)));
      }
      above[k] = 0.0;
    }
  }
}

// The rank count, with an augmented rank and an overflow flag per case.
std::vector<CaseOutcome> CountRanks(CaseSystem& x, PhasePoll& poll) {
  const long double pivot_floor = 1.0L / 10000000.0L;
  std::vector<CaseOutcome> outcomes(static_cast<std::size_t>(x.cases));
  std::int32_t rank = 0;
  for (std::int32_t e = 1; e <= x.size.last; ++e) {
    poll.Step();
    double* const row = x.s.Slice(e);
    if (std::fabs(static_cast<long double>(row[e])) < pivot_floor) row[e] = 0.0;
    std::int32_t count = 0;
    for (std::int32_t u = 1; u <= x.size.last; ++u) {
      if (row[u] != 0.0) ++count;
    }
    if (count != 0) ++rank;
    for (std::int32_t c = 0; c < x.cases; ++c) {
      CaseOutcome& outcome = outcomes[static_cast<std::size_t>(c)];
      if (count != 0 || x.Case(c, e) != 0.0) ++outcome.ranks.augmented_rank;
      if (!std::isfinite(x.Case(c, e))) outcome.overflow = true;
    }
  }
  for (CaseOutcome& outcome : outcomes) outcome.ranks.rank = rank;
  return outcomes;
}

}  // namespace

std::vector<CaseOutcome> SolveDenseCases(AugmentedSystem& s, PhasePoll& poll) {
  assert(s.Dense());
  CaseSystem x{s.DenseCells(), s, s.Size(), s.CaseCount()};
  Sweep(x, false, poll);
  Sweep(x, true, poll);
  BackSubstitute(x, poll);
  return CountRanks(x, poll);
}

}  // namespace analysis
