#include "analysis/reference/dense_case_solver.h"

#include <cassert>
#include <cmath>

#include "analysis/reference/dense_elimination.h"

namespace analysis {

namespace {

using dense_elimination::Cells;

// The case columns beside S: case c's value of equation e is
// whole.CaseCell(c, e). Each follows S(n + 1, e) through every step. A case
// value is rounded without the overflow check: its overflow is the case's own.
struct CaseColumns {
  AugmentedSystem& whole;
  std::int32_t cases;

  double& Case(std::int32_t c, std::int32_t e) { return whole.CaseCell(c, e); }

  // Equations p and q trade places, the one arriving at p negated.
  void Exchange(std::int32_t p, std::int32_t q) {
    for (std::int32_t c = 0; c < cases; ++c) {
      const double moved = Case(c, q);
      Case(c, q) = Case(c, p);
      Case(c, p) = -moved;
    }
  }

  // Equation j less factor x equation e.
  void Eliminate(std::int32_t j, std::int32_t e, long double factor) {
    for (std::int32_t c = 0; c < cases; ++c) {
      Case(c, j) = static_cast<double>(static_cast<long double>(Case(c, j)) -
                                       factor * static_cast<long double>(Case(c, e)));
    }
  }

  // Equation k times g.
  void Normalise(std::int32_t k, double g) {
    for (std::int32_t c = 0; c < cases; ++c) {
      Case(c, k) =
          static_cast<double>(static_cast<long double>(Case(c, k)) * static_cast<long double>(g));
    }
  }

  // Equation j less S(k, j) x equation k.
  void MoveUp(std::int32_t j, std::int32_t k, double coefficient) {
    for (std::int32_t c = 0; c < cases; ++c) {
      Case(c, j) = static_cast<double>(static_cast<long double>(Case(c, j)) -
                                       static_cast<long double>(coefficient) *
                                           static_cast<long double>(Case(c, k)));
    }
  }
};

// The rank count, with an augmented rank and an overflow flag per case.
std::vector<CaseOutcome> CountRanks(Cells& s, const SystemSize& size, CaseColumns& columns,
                                    PhasePoll& poll) {
  std::vector<CaseOutcome> outcomes(static_cast<std::size_t>(columns.cases));
  std::int32_t rank = 0;
  for (std::int32_t e = 1; e <= size.last; ++e) {
    poll.Step();
    const std::int32_t count = dense_elimination::CountCoefficients(s, e, size);
    if (count != 0) ++rank;
    for (std::int32_t c = 0; c < columns.cases; ++c) {
      CaseOutcome& outcome = outcomes[static_cast<std::size_t>(c)];
      if (count != 0 || columns.Case(c, e) != 0.0) ++outcome.ranks.augmented_rank;
      if (!std::isfinite(columns.Case(c, e))) outcome.overflow = true;
    }
  }
  for (CaseOutcome& outcome : outcomes) outcome.ranks.rank = rank;
  return outcomes;
}

}  // namespace

std::vector<CaseOutcome> SolveDenseCases(AugmentedSystem& s, PhasePoll& poll) {
  assert(s.Dense());
  Cells& cells = s.DenseCells();
  const SystemSize& size = s.Size();
  CaseColumns columns{s, s.CaseCount()};
  dense_elimination::Sweep(cells, false, size, poll, columns);
  dense_elimination::Sweep(cells, true, size, poll, columns);
  dense_elimination::BackSubstitute(cells, size, poll, columns);
  return CountRanks(cells, size, columns, poll);
}

}  // namespace analysis
