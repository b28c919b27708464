#pragma once

// The companion tool's failures: an English message for stderr and the exit
// status it leads to (2: bad usage or unreadable input).

#include <stdexcept>
#include <string>

namespace tool {

constexpr int kExitSuccess = 0;
constexpr int kExitFindings = 1;       // check found an error
constexpr int kExitFailure = 2;        // bad usage, unreadable or inconsistent input
constexpr int kExitInterrupted = 130;  // a batch ended by SIGINT, SIGTERM or SIGHUP (128 + 2)

// Input that cannot be read or does not fit together (a missing report, a report
// of another model); the message names the file.
class InputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A command line that does not parse; main adds a hint to --help.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace tool
