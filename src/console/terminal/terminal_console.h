#pragma once

// The terminal backend of the console: the 80 x 24 Shift-JIS screen drawn with
// curses in a UTF-8 terminal, the line input edited with the terminal's keys, and
// message boxes drawn as framed overlays. Ctrl-C, SIGINT and SIGTERM end the run
// as closing the window does; SIGHUP (the terminal going away) closes the files
// and ends the run.

#include <memory>

#include "console/console_window.h"

namespace console {

// nullptr when curses cannot drive the terminal on standard input and output.
std::unique_ptr<ConsoleWindow> MakeTerminalConsole();

}  // namespace console
