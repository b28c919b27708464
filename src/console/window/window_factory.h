#pragma once

// The window backend of the console: one Qt top-level window that shows the
// 80 x 24 text screen, edits the line input with a caret and shows the message
// boxes. The analysis runs on the window's thread; the window processes its
// events at the message checks and while it waits for input.

#include <memory>

#include "console/console_window.h"

namespace console {

// True when an X display can be reached ($DISPLAY names a server that accepts a
// connection). Tested with a direct connection before any Qt object exists, since
// Qt ends the process when it finds no display.
bool DisplayReachable();

// Creates the application object (once per process) and the window, shown with a
// black screen and the cursor at (0, 0).
std::unique_ptr<ConsoleWindow> MakeWindowConsole();

}  // namespace console
