#pragma once

// The console on a Qt window. The analysis runs on the window's thread: the
// window's events are processed at the message checks of the analysis, while the
// line input waits and while a message box is up, never in the middle of a write.
// Closing the window ends the run (common::EndRun): at once when the line input or
// a message box waits, otherwise at the next message check. SIGINT and SIGTERM end
// it the same way: the handler records the signal, and a timer looks at the record
// while the window waits.

#include <QEventLoop>
#include <QTimer>
#include <deque>
#include <exception>
#include <memory>
#include <string>
#include <string_view>

#include "console/console_window.h"
#include "console/line_editor.h"
#include "console/screen_model.h"
#include "console/window/window_screen.h"

namespace console {

class WindowConsole final : public ConsoleWindow {
 public:
  // Needs a QApplication. Shows the window, black, at its opening place and size.
  WindowConsole();
  ~WindowConsole() override;

  void Locate(int column, int row) override;
  void SetColour(int index) override;
  void WriteText(std::string_view text, bool line_end) override;
  std::string ReadLine() override;
  void ShowMessage(std::string_view caption, std::string_view text, MessageIcon icon) override;
  void CloseConsole() override;

  // The display went away: closes the files of the run before the process exits.
  void DisplayLost() { RunEndOfRunHook(); }

  ScreenWidget& Widget() { return *widget_; }
  const ScreenModel& Screen() const { return screen_; }

 protected:
  void ProcessMessages() override;

 private:
  void PlaceWindow();
  std::string EditOneLine();
  void OnStroke(const KeyStroke& stroke);
  void ReplayTypeahead();
  bool TypeText(const QString& text);
  void ShowCaret();
  void EndIfClosed();
  void QuitWaitingOnSignal();

  ScreenModel screen_;
  std::unique_ptr<ScreenWidget> widget_;
  LineEditor* editor_ = nullptr;   // while the line input waits
  QEventLoop* waiting_ = nullptr;  // the local loop of the line input or a message box
  bool box_up_ = false;
  std::deque<KeyStroke> typeahead_;  // keys typed while no line input waits
  std::exception_ptr stroke_failure_;
  QTimer signal_look_;  // while the console lives: a recorded signal ends a wait
  bool owns_signals_ = false;
};

}  // namespace console
