#pragma once

// The number of the error a piece of code raises (or may raise).

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <utility>

#include "common/error_number.h"

namespace common {

// How a failed check shows an error number: "error 63", not the enum's bytes.
inline void PrintTo(ErrorNumber number, std::ostream* out) {
  *out << "error " << static_cast<int>(number);
}

}  // namespace common

namespace support {

// Runs `action` and returns the number of the common::NumberedError it raised.
// When it raises none, the test fails and the result is ErrorNumber{0}, which is
// no error's number. Any other exception passes through and fails the test.
template <class Action>
common::ErrorNumber Raised(Action&& action) {
  try {
    std::forward<Action>(action)();
  } catch (const common::NumberedError& error) {
    return error.Number();
  }
  ADD_FAILURE() << "no numbered error raised";
  return common::ErrorNumber{0};
}

// Runs `action` and returns the number of the common::NumberedError it raised,
// or nothing when it ran through; either is a result the caller checks.
template <class Action>
std::optional<common::ErrorNumber> ErrorOf(Action&& action) {
  try {
    std::forward<Action>(action)();
  } catch (const common::NumberedError& error) {
    return error.Number();
  }
  return std::nullopt;
}

}  // namespace support
