#pragma once

// The console seam: the only way the analysis reaches the screen and the keyboard.
// Backends (stream, terminal, window) implement it; the analysis never knows which
// one runs. Positions are (column, row) from 0 on an 80 x 24 screen of Shift-JIS
// cells; colours are indices 0..15.

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace console {

enum class MessageIcon { Stop, Exclamation };

class ConsoleWindow {
 public:
  virtual ~ConsoleWindow() = default;

  // Moves the cursor; a column outside 0..79 or a row outside 0..23 raises 5.
  virtual void Locate(int column, int row) = 0;
  // Sets the foreground colour of what is written from now on; outside 0..15 raises 5.
  virtual void SetColour(int index) = 0;
  // Writes Shift-JIS bytes at the cursor; with line_end a CR LF follows.
  virtual void WriteText(std::string_view text, bool line_end) = 0;
  // Writes "? ", reads one typed line and returns its single value (at most 255
  // bytes, Shift-JIS, possibly empty), asking again while the line is not one value.
  // Ends the run (common::EndRun) when the console is closed while it waits.
  virtual std::string ReadLine() = 0;
  // A modal box with one OK button; returns when it has been dismissed.
  virtual void ShowMessage(std::string_view caption, std::string_view text, MessageIcon icon) = 0;
  // Closes the console at the end of the run, at once, without waiting for a key.
  virtual void CloseConsole() = 0;

  // Called from the long loops of the analysis. Costs a decrement almost always;
  // about every 10 ms of work it lets the backend process pending window events.
  // Ends the run (common::EndRun) once the user has closed the console.
  void CheckMessages() {
    if (--countdown_ <= 0) CheckClock();
  }
  // The same for a caller that waits rather than loops, about every 10 ms: it
  // looks at the clock at once instead of after many calls.
  void CheckMessagesNow() { CheckClock(); }

  // What the main procedure does at the end of the run (closing every file). A
  // backend whose display goes away under it (the X server, the terminal) calls
  // it before the process exits, so that no written data is lost.
  void SetEndOfRunHook(std::function<void()> hook) { end_of_run_hook_ = std::move(hook); }

 protected:
  // Processes pending window events; calls common::EndRun() when the console has
  // been closed. The stream backend has nothing to do.
  virtual void ProcessMessages() {}

  void RunEndOfRunHook() {
    if (end_of_run_hook_) std::exchange(end_of_run_hook_, nullptr)();
  }

 private:
  void CheckClock();

  std::function<void()> end_of_run_hook_;
  long countdown_ = 1;
  std::chrono::steady_clock::time_point last_processed_{};
};

}  // namespace console
