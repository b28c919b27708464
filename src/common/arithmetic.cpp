/*
 * Turns a failed store into its error: NaN raises 5, anything else, even a finite value too large,
 * 6.
 */
#include "common/arithmetic.h"

namespace common {

void RaiseNonFinite(long double value) {
  Raise(std::isnan(value) ? ErrorNumber::InvalidArgument : ErrorNumber::Overflow);
}

}  // namespace common
