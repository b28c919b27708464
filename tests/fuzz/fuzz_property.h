#pragma once

// The end of a fuzz input that breaks a property: the property named on
// standard error and an abort, which the fuzzer records with the input.

#include <cstdio>
#include <cstdlib>
#include <string>

namespace fuzz {

[[noreturn]] inline void Fail(const char* what) {
  std::fprintf(stderr, "property failed: %s\n", what);
  std::abort();
}

[[noreturn]] inline void Fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "property failed: %s: %s\n", what, detail.c_str());
  std::abort();
}

}  // namespace fuzz
