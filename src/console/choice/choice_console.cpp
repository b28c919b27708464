#include "console/choice/choice_console.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "console/choice/choice_rule.h"
#include "console/stream/stream_console.h"

#ifdef SPFRAME_HAVE_WINDOW
#include "console/window/window_factory.h"
#endif

#ifdef SPFRAME_HAVE_TERMINAL
#include "console/terminal/terminal_console.h"
#endif

namespace console {
namespace {

InputKind KindOfInput(int fd) {
  struct stat info {};
  if (fstat(fd, &info) != 0) return InputKind::Other;
  if (S_ISFIFO(info.st_mode)) return InputKind::Pipe;
  if (S_ISREG(info.st_mode)) return InputKind::RegularFile;
  if (isatty(fd)) return InputKind::Terminal;
  return InputKind::Other;
}

// The display is probed only when the input is not redirected: the probe costs a
// connection attempt, and redirected input takes the stream backend anyway.
ConsoleFacts FactsOfThisProcess() {
  ConsoleFacts facts;
  facts.input = KindOfInput(STDIN_FILENO);
  facts.input_is_tty = isatty(STDIN_FILENO) != 0;
  facts.output_is_tty = isatty(STDOUT_FILENO) != 0;
#ifdef SPFRAME_HAVE_WINDOW
  if (facts.input != InputKind::Pipe && facts.input != InputKind::RegularFile)
    facts.display_reachable = DisplayReachable();
#endif
  return facts;
}

// With input and output on terminals (curses could not drive them), the stream
// console echoes the lines itself, so the terminal's echo goes off meanwhile.
std::unique_ptr<ConsoleWindow> MakeStreamConsole(const ConsoleFacts& facts) {
  auto stream = std::make_unique<StreamConsole>(stdin, stdout);
  if (facts.input_is_tty && facts.output_is_tty) stream->SilenceTerminalEcho(STDIN_FILENO);
  return stream;
}

// A backend that cannot start (the display refused the window, the terminal
// type is unknown) gives way to the next one down the rule.
std::unique_ptr<ConsoleWindow> MakeTerminalOrStream(const ConsoleFacts& facts) {
#ifdef SPFRAME_HAVE_TERMINAL
  if (facts.input_is_tty && facts.output_is_tty) {
    if (auto terminal = MakeTerminalConsole()) return terminal;
  }
#endif
  return MakeStreamConsole(facts);
}

}  // namespace

std::unique_ptr<ConsoleWindow> MakeConsole() {
  const ConsoleFacts facts = FactsOfThisProcess();
  switch (ChooseConsole(facts)) {
    case ConsoleKind::Window:
#ifdef SPFRAME_HAVE_WINDOW
      if (auto window = MakeWindowConsole()) return window;
#endif
      return MakeTerminalOrStream(facts);
    case ConsoleKind::Terminal:
      return MakeTerminalOrStream(facts);
    case ConsoleKind::Stream:
      break;
  }
  return MakeStreamConsole(facts);
}

}  // namespace console
