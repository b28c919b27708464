#pragma once

// The two requests the command line can make, --help and --version, answered
// before any console opens. Every other argument is ignored, so that launchers
// and scripts that pass something still get the run they got before.

#include <cstdio>
#include <optional>
#include <span>

namespace app {

// `command_line` is the whole argument vector, the program's name first (it may
// be missing altogether). When an argument after the name is "--help" or
// "--version" (the first of them wins; a "--" ends the options), writes the usage
// or the version to `out` and returns the exit status: 0, or 1 with a message on
// standard error when `out` cannot take the text. Otherwise returns nothing and
// the run goes ahead.
// Example: {"spframe", "--version"} -> writes "spframe 1.0.0\n", returns 0.
std::optional<int> AnswerInformationRequest(std::span<char* const> command_line, std::FILE* out);

}  // namespace app
