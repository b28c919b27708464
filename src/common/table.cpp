/*
 * Rounds a table's bound before testing its sign: -0.4 becomes 0 and passes, -0.5 becomes -1 and
 * raises 5.
 */
#include "common/table.h"

namespace common {

std::int32_t TableBound(long double bound) {
  const std::int32_t b = RoundToInt32(bound);
  if (b < 0) Raise(ErrorNumber::InvalidArgument);
  return b;
}

}  // namespace common
