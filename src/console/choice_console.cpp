/*
 * Builds the console as a stream backend on standard input and output.
 */
#include "console/choice_console.h"

#include <cstdio>

#include "console/stream_console.h"

namespace console {

std::unique_ptr<ConsoleWindow> MakeConsole() {
  return std::make_unique<StreamConsole>(stdin, stdout);
}

}  // namespace console
