#pragma once

#include <memory>

#include "console/console_window.h"

namespace console {

// Picks the console for this run: the stream backend when standard input is a
// pipe or a regular file; otherwise the window when a display can be reached;
// otherwise the terminal when standard input and output are terminals; otherwise
// the stream backend.
std::unique_ptr<ConsoleWindow> MakeConsole();

}  // namespace console
