#pragma once

// The console on plain byte streams, for runs fed from a pipe or a file. It keeps
// the same ScreenModel as the window does, so positions and colours out of range
// raise 5 and the cursor follows the same rules, and it mirrors the screen to `out`
// as UTF-8 text:
//  - text appears as it is written; a line end is written wherever the cursor
//    moves to a new row (an LF, the wrap after column 79, a scroll, or a Locate to
//    another row). Columns are not padded and colours are not shown.
//  - ReadLine writes "? ", takes one line of `in` per typed line and echoes it,
//    followed by a line end; "もう一度入力してください" and a new "? " follow a line
//    that is not one value, as on the screen.
//  - A line that holds non-ASCII bytes, is valid UTF-8 and converts to CP932 is
//    taken converted; any other line is taken as Shift-JIS bytes as they are. The
//    line is typed character by character into the line editor, however long it
//    is: characters that the editor refuses (control bytes such as Tab, Escape and
//    a trailing CR, anything past 255 bytes or past the cells left on the screen)
//    are dropped, as refused keys would be, and the characters after them still
//    count. Example: 1,100 Tabs and then "model.spf" give "model.spf".
//  - The end of `in` while ReadLine waits ends the run (common::EndRun), as closing
//    the window would. A last line without a line end still counts as a line.
//  - SIGINT, SIGTERM and SIGHUP end the run the same way: at the next message
//    check of the analysis, or at once while ReadLine waits for a line (the wait
//    is a series of short polls of the input's descriptor, so a signal is seen
//    even when it comes just before a wait begins). The end of the run then
//    closes every file with its 1A and the process exits with status 0. A signal
//    the process was started with ignored (nohup, a background job) stays ignored.
//  - A message box is one line "caption: text", taken as dismissed at once.
//  - CloseConsole ends the last output line, flushes `out` and gives the terminal
//    its echo back (SilenceTerminalEcho).

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "console/console_window.h"
#include "console/screen_model.h"
#include "console/stream/terminal_echo.h"

namespace console {

class StreamConsole : public ConsoleWindow {
 public:
  // Takes over SIGINT, SIGTERM and SIGHUP while it lives, unless another console
  // holds them already.
  StreamConsole(std::FILE* in, std::FILE* out);
  ~StreamConsole() override;
  StreamConsole(const StreamConsole&) = delete;
  StreamConsole& operator=(const StreamConsole&) = delete;

  void Locate(int column, int row) override;
  void SetColour(int index) override;
  void WriteText(std::string_view text, bool line_end) override;
  std::string ReadLine() override;
  void ShowMessage(std::string_view caption, std::string_view text, MessageIcon icon) override;
  void CloseConsole() override;

  const ScreenModel& Screen() const { return screen_; }

  // For input and output on one terminal: switches the terminal's echo off until
  // CloseConsole, since the console echoes every line itself.
  void SilenceTerminalEcho(int fd) { echo_off_ = std::make_unique<TerminalEchoOff>(fd); }

 protected:
  void ProcessMessages() override;

 private:
  void Mirror(std::string_view bytes);
  void MirrorByte(unsigned char b);
  void EmitPending(bool hold_open_lead);
  void EndOutputRow();
  void EndOutputLine();
  void Emit(std::string_view utf8);
  std::string EditInputLine();
  int NextInputByte();
  void WaitForInput();
  void EndIfSignalled();

  std::FILE* in_;
  std::FILE* out_;
  int input_fd_;       // the descriptor behind `in`, -1 for a stream in memory
  std::string input_;  // bytes read from input_fd_ and not yet taken
  std::size_t input_at_ = 0;
  bool input_ended_ = false;
  bool owns_signals_;
  ScreenModel screen_;
  std::string pending_;  // Shift-JIS bytes of the current row not yet written out
  bool at_line_start_ = true;
  std::unique_ptr<TerminalEchoOff> echo_off_;
};

}  // namespace console
