/*
 * Throws the numbered error or EndOfRun, which a handler for std::exception does not catch.
 */
#include "common/error_number.h"

namespace common {

void Raise(ErrorNumber number) { throw NumberedError(number); }

void EndRun() { throw EndOfRun{}; }

}  // namespace common
