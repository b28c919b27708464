/*
 * Eliminates an unknown from the equations below its pivot, in rows that store only the cells from
 * first to last. Eliminate picks the rows that can hold the unknown and UpdateRow subtracts the
 * scaled pivot row from each, right-hand side included, reporting a non-finite result that
 * Eliminate raises as an overflow.
 */
#include "analysis/profile_updates.h"

#include <algorithm>
#include <cmath>

#include "common/arithmetic.h"
#include "common/error_number.h"

namespace analysis {

class RowUpdateTeam {};

bool UpdateRow(ProfileRow& row, const ProfileRow& pivot_row, std::int32_t u, long double pivot) {
  // Outside the stored span the coefficient counts as zero, so there is nothing to subtract.
  if (u < row.first || u > row.last) return true;
  const double f = static_cast<double>(static_cast<long double>(row.Cell(u)) / pivot);
  if (!std::isfinite(f)) return false;
  if (f == 0.0) return true;
  const long double factor = f;
  const std::int32_t last = pivot_row.last;
  // The row must reach as far as the pivot row before the loop writes. With u = 3, a pivot row
  // ending at 9 and this row spanning 2..6, it is widened to 9 and 7 cells are updated.
  if (last > row.last) WidenRow(row, u, last);
  double* const target = row.values + (u - row.first);
  const double* const source = pivot_row.values + (u - pivot_row.first);
  const std::int32_t count = last - u + 1;
  bool finite = true;
  // Cell u goes through the same formula and may keep a rounding residue. A non-finite value does
  // not end the loop, so a failed row is still overwritten to its end.
  for (std::int32_t i = 0; i < count; ++i) {
    const double value =
        static_cast<double>(static_cast<long double>(target[i]) - factor * source[i]);
    finite &= std::isfinite(value);
    target[i] = value;
  }
  const double rhs =
      static_cast<double>(static_cast<long double>(row.rhs) - factor * pivot_row.rhs);
  finite &= std::isfinite(rhs);
  row.rhs = rhs;
  return finite;
}

ProfileUpdates::ProfileUpdates(AugmentedSystem& s, console::ConsoleWindow& console,
                               const SolverOptions& options)
    : s_(s), console_(console), n_(s.Size().last) {
  (void)options;
}

ProfileUpdates::~ProfileUpdates() = default;

void ProfileUpdates::Eliminate(std::int32_t u, std::int32_t e,
                               const std::vector<std::int32_t>& reach) {
  console_.CheckMessages();
  const ProfileRow& pivot_row = s_.Row(e);
  const double pivot = pivot_row.At(u);
  if (pivot == 0.0) {
    // The quotient is dropped and no row changes; the last equation has no row below it to divide.
    if (e < n_) common::Divide(s_.Row(e + 1).At(u), 0.0L);
    return;
  }
  const std::int32_t end = std::min(n_, reach[static_cast<std::size_t>(u)]);
  for (std::int32_t j = e + 1; j <= end; ++j) {
    if (!UpdateRow(s_.Row(j), pivot_row, u, pivot)) common::Raise(common::ErrorNumber::Overflow);
  }
}

std::int32_t ProfileUpdates::EliminateDiagonalRun(std::int32_t e,
                                                  const std::vector<std::int32_t>& reach) {
  Eliminate(e, e, reach);
  return 1;
}

}  // namespace analysis
