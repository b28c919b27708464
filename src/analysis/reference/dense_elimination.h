#pragma once

// The steps of the dense elimination, shared by the single-case solver and the
// one with case columns. Each step works on S and hands every exchange,
// elimination and substitution of a right-hand side on to `columns`, the case
// columns kept beside S (NoCaseColumns for the single-case solver), at the
// point where S(n + 1, e) takes it: both solvers run the same operations on S
// in one order.

#include <cmath>
#include <cstdint>

#include "analysis/model/frame_model.h"
#include "analysis/phase_poll.h"
#include "analysis/system/augmented_system.h"
#include "common/arithmetic.h"
#include "common/table.h"

namespace analysis::dense_elimination {

using Cells = common::Table2D<double>;

// The single-case solver's columns beside S: none.
struct NoCaseColumns {
  void Exchange(std::int32_t /*p*/, std::int32_t /*q*/) {}
  void Eliminate(std::int32_t /*j*/, std::int32_t /*e*/, long double /*factor*/) {}
  void Normalise(std::int32_t /*k*/, double /*g*/) {}
  void MoveUp(std::int32_t /*j*/, std::int32_t /*k*/, double /*coefficient*/) {}
};

// Equations p and q trade places and the one arriving at p is negated:
// (x1 = 2 at q, x2 = 1 at p) becomes (-x1 = -2 at p, x2 = 1 at q).
template <class Columns>
void Exchange(Cells& s, std::int32_t p, std::int32_t q, const SystemSize& size, Columns& columns) {
  double* const at_p = s.Slice(p);
  double* const at_q = s.Slice(q);
  for (std::int32_t i = 1; i <= size.last_column; ++i) {
    const double moved = at_q[i];
    at_q[i] = at_p[i];
    at_p[i] = -moved;
  }
  columns.Exchange(p, q);
}

// S(i, j) = S(i, j) - f x S(i, e) for i = u..n + 1 and every j after e, with
// f = S(u, j) / S(u, e) rounded to double. S(u, j) itself is formed by the same
// formula and keeps its residue. A row with f = 0 is left as it is: subtracting
// 0 x S(i, e) could change only the sign of a zero.
template <class Columns>
void Eliminate(Cells& s, std::int32_t u, std::int32_t e, const SystemSize& size, PhasePoll& poll,
               Columns& columns) {
  const double* const pivot_row = s.Slice(e);
  const long double pivot = static_cast<long double>(pivot_row[u]);
  for (std::int32_t j = e + 1; j <= size.last; ++j) {
    poll.Step();
    double* const row = s.Slice(j);
    const double f = common::StoreDouble(common::Divide(static_cast<long double>(row[u]), pivot));
    if (f == 0.0) continue;
    const long double factor = static_cast<long double>(f);
    for (std::int32_t i = u; i <= size.last_column; ++i) {
      row[i] = common::StoreDouble(static_cast<long double>(row[i]) -
                                   factor * static_cast<long double>(pivot_row[i]));
    }
    columns.Eliminate(j, e, factor);
  }
}

// The first equation k = u + 1..n with S(u, k) != 0, or 0 when none has one.
inline std::int32_t FindLaterEquationWith(const Cells& s, std::int32_t u, const SystemSize& size) {
  for (std::int32_t k = u + 1; k <= size.last; ++k) {
    if (s(u, k) != 0.0) return k;
  }
  return 0;
}

inline bool Equals(std::int32_t counter, long double bound) {
  return static_cast<long double>(counter) == bound;
}

// One sweep of the elimination. Both cursors advance together; an unknown
// without any equation to pivot on moves the unknown cursor alone. The first
// sweep eliminates after every pivot, the second (`second`) eliminates only at
// pivots found on the diagonal and merely exchanges elsewhere.
template <class Columns>
void Sweep(Cells& s, bool second, const SystemSize& size, PhasePoll& poll, Columns& columns) {
  std::int32_t u = 0;
  std::int32_t e = 0;
  for (;;) {
    ++u;
    ++e;
    // The position an exchange fills: the equation cursor, except in the second
    // sweep and right after a skipped unknown, where it is the unknown cursor.
    std::int32_t p = second ? u : e;
    bool eliminate = false;
    for (;;) {
      // The pivot test reads S(u, e) in every pass, also when u != e. With a
      // whole n the search ends at u = n + 1; with a fractional n (13.8) it never
      // does, and the first u beyond the table's bound raises 9 here instead of
      // running on.
      const double coefficient = s(u, e);
      if (u == e && coefficient != 0.0) {  // a pivot on the diagonal
        eliminate = true;
        break;
      }
      // The second sweep takes the current equation itself when it holds the
      // unknown; otherwise a later equation that holds it comes to position p.
      std::int32_t q = 0;
      if (second && coefficient != 0.0) {
        q = e;
      } else {
        q = FindLaterEquationWith(s, u, size);
      }
      if (q != 0) {
        Exchange(s, p, q, size, columns);
        eliminate = !second;
        break;
      }
      // No equation holds unknown u: it stays free, and the next unknown is
      // tried at the same equation position.
      ++u;
      if (Equals(u, size.n + 1.0L)) return;
      p = u;
    }
    if (eliminate) Eliminate(s, u, e, size, poll, columns);
    if (Equals(e, size.n) || Equals(u, size.n)) return;  // the last equation or unknown
  }
}

// Normalises every pivot equation k = n..1 (g = 1 / S(k, k) rounded; S(i, k) x g
// for i = k..n + 1) and moves its value up: S(n + 1, j) -= S(k, j) x S(n + 1, k),
// S(k, j) = 0 for j = k - 1..1. An equation with S(k, k) = 0 is skipped.
template <class Columns>
void BackSubstitute(Cells& s, const SystemSize& size, PhasePoll& poll, Columns& columns) {
  for (std::int32_t k = size.last; k >= 1; --k) {
    poll.Step();
    double* const row = s.Slice(k);
    if (row[k] == 0.0) continue;
    const double g = common::StoreDouble(common::Divide(1.0L, static_cast<long double>(row[k])));
    for (std::int32_t i = k; i <= size.last_column; ++i) {
      row[i] = common::StoreDouble(static_cast<long double>(row[i]) * static_cast<long double>(g));
    }
    columns.Normalise(k, g);
    const long double value = static_cast<long double>(s(size.rhs, k));
    for (std::int32_t j = k - 1; j >= 1; --j) {
      double* const above = s.Slice(j);
      above[size.rhs] = common::StoreDouble(static_cast<long double>(above[size.rhs]) -
                                            static_cast<long double>(above[k]) * value);
      columns.MoveUp(j, k, above[k]);
      above[k] = 0.0;
    }
  }
}

// Equation e for the rank count: a diagonal below 1 / 10^7 becomes 0 (and stays
// so); returns how many of its coefficients S(1..n, e) are not 0.
inline std::int32_t CountCoefficients(Cells& s, std::int32_t e, const SystemSize& size) {
  const long double pivot_floor = 1.0L / 10000000.0L;
  double* const row = s.Slice(e);
  if (std::fabs(static_cast<long double>(row[e])) < pivot_floor) row[e] = 0.0;
  std::int32_t count = 0;
  for (std::int32_t u = 1; u <= size.last; ++u) {
    if (row[u] != 0.0) ++count;
  }
  return count;
}

}  // namespace analysis::dense_elimination
