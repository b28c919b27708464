#pragma once

// The rule that picks the console backend, as a pure function of the facts about
// the process, so that it can be checked without a display or a terminal.

namespace console {

enum class InputKind { Pipe, RegularFile, Terminal, Other };
enum class ConsoleKind { Stream, Window, Terminal };

struct ConsoleFacts {
  InputKind input = InputKind::Other;
  bool display_reachable = false;
  bool input_is_tty = false;
  bool output_is_tty = false;
};

// Redirected input (a pipe or a file) always gets the stream backend, so that a
// script drives the program the same way whatever display is around. Otherwise a
// reachable display gets the window, two terminals get the terminal backend, and
// anything else (a socket, /dev/null) the stream backend.
// Example: input from a pipe with a display reachable -> Stream.
constexpr ConsoleKind ChooseConsole(const ConsoleFacts& facts) {
  if (facts.input == InputKind::Pipe || facts.input == InputKind::RegularFile)
    return ConsoleKind::Stream;
  if (facts.display_reachable) return ConsoleKind::Window;
  if (facts.input_is_tty && facts.output_is_tty) return ConsoleKind::Terminal;
  return ConsoleKind::Stream;
}

}  // namespace console
