#pragma once

// Checked arithmetic. Every expression is evaluated in long double (the x87
// extended format: 64-bit significand, round to nearest) and rounded once to the
// precision of the variable or cell it is stored in. Division by zero, invalid
// operations and overflow are numbered errors; underflow and inexact results are
// not.

#include <cmath>
#include <cstdint>

#include "common/error_number.h"

namespace common {

static_assert(sizeof(long double) >= 10, "long double must be the x87 extended format");

[[noreturn]] void RaiseNonFinite(long double value);

// Rounds an extended value to single precision; overflow on storing raises 6.
inline float StoreSingle(long double value) {
  const float stored = static_cast<float>(value);
  if (!std::isfinite(stored)) RaiseNonFinite(value);
  return stored;
}

// Rounds an extended value to double precision; overflow on storing raises 6.
inline double StoreDouble(long double value) {
  const double stored = static_cast<double>(value);
  if (!std::isfinite(stored)) RaiseNonFinite(value);
  return stored;
}

// a / b in extended precision: b = 0 raises 11, or 5 when a is 0 too (0 / 0).
inline long double Divide(long double a, long double b) {
  if (b == 0.0L) Raise(a == 0.0L ? ErrorNumber::InvalidArgument : ErrorNumber::DivisionByZero);
  return a / b;
}

// Rounds to a 32-bit integer, halves away from zero (2.5 gives 3, -2.5 gives -3);
// outside the 32-bit range raises 6.
inline std::int32_t RoundToInt32(long double value) {
  const long double r = std::roundl(value);
  if (!(r >= -2147483648.0L && r <= 2147483647.0L)) Raise(ErrorNumber::Overflow);
  return static_cast<std::int32_t>(r);
}

}  // namespace common
