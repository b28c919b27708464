#pragma once

// The console of a run that the companion starts: it answers the prompt with
// the model's name, shows nothing, and keeps what the run showed, so that the
// main procedure runs exactly as in the program and the tool can tell how the
// run ended.

#include <string>
#include <string_view>

#include "console/console_window.h"

namespace tool {

// How a run of the main procedure ended, as its console saw it.
enum class RunEnd {
  Solved,       // no message: the four files were written and closed
  CannotSolve,  // "解けません" after a numbered error
  NoSolution,   // "解が存在しません": a load acts on a motion nothing resists
  NotAModel,    // the first field is not SPF
  NoSuchFile,   // the named model does not exist
  Interrupted,  // SIGINT, SIGTERM or SIGHUP ended the run at a message check
};

class ModelConsole : public console::ConsoleWindow {
 public:
  // `typed_name` is answered at the first prompt; a second prompt (after a
  // missing file or a wrong tag) ends the run. With `stop_at_first_check` the
  // process stops itself (SIGSTOP) at the analysis' first message check, with
  // its output files open: the point a test holds a run at.
  explicit ModelConsole(std::string typed_name, bool stop_at_first_check = false)
      : typed_name_(std::move(typed_name)), stop_at_first_check_(stop_at_first_check) {}

  void Locate(int, int) override {}
  void SetColour(int) override {}
  void WriteText(std::string_view, bool) override {}
  std::string ReadLine() override;
  void ShowMessage(std::string_view caption, std::string_view text,
                   console::MessageIcon icon) override;
  void CloseConsole() override {}

  RunEnd End() const;
  // The number the trap caught when the run ended with "解けません"; 0 when it
  // was not a numbered error.
  int ErrorNumber() const { return error_number_; }
  // The first message box's text as UTF-8, empty when there was none.
  std::string MessageText() const;

 protected:
  void ProcessMessages() override;

 private:
  std::string typed_name_;
  bool stop_at_first_check_;
  int asked_ = 0;
  bool interrupted_ = false;
  bool has_message_ = false;
  std::string message_;  // Shift-JIS, as shown
  int error_number_ = 0;
};

}  // namespace tool
