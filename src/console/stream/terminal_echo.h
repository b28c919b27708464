#pragma once

// The stream console echoes every input line itself once Enter has been pressed;
// when its input and output are one terminal (the fallback for a terminal that
// curses cannot drive, such as TERM=dumb), the terminal's own echo would show
// every typed name twice. While a TerminalEchoOff lives, that terminal does not
// echo; its settings are put back when the object goes, and also when SIGINT,
// SIGTERM, SIGQUIT or SIGHUP ends the process first (the handler puts them back
// and then lets the signal take its previous course).

#include <termios.h>

namespace console {

class TerminalEchoOff {
 public:
  // Does nothing when `fd` is not a terminal.
  explicit TerminalEchoOff(int fd);
  ~TerminalEchoOff();
  TerminalEchoOff(const TerminalEchoOff&) = delete;
  TerminalEchoOff& operator=(const TerminalEchoOff&) = delete;

 private:
  bool switched_ = false;
};

}  // namespace console
