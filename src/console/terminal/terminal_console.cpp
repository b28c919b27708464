#include "console/terminal/terminal_console.h"

#include "common/error_number.h"
#include "console/line_editor.h"
#include "console/line_input.h"
#include "console/run_signals.h"
#include "console/screen_model.h"
#include "console/sjis.h"
#include "console/terminal/terminal_screen.h"

namespace console {
namespace {

// How long one wait for a key lasts before the signals are looked at again.
constexpr int kKeyWaitMs = 50;

class TerminalConsole final : public ConsoleWindow {
 public:
  explicit TerminalConsole(std::unique_ptr<TerminalScreen> terminal)
      : terminal_(std::move(terminal)) {
    Show();
  }

  void Locate(int column, int row) override { screen_.Locate(column, row); }
  void SetColour(int index) override { screen_.SetColour(index); }
  void WriteText(std::string_view text, bool line_end) override;
  std::string ReadLine() override;
  void ShowMessage(std::string_view caption, std::string_view text, MessageIcon icon) override;
  void CloseConsole() override { terminal_->Close(); }

 protected:
  void ProcessMessages() override;

 private:
  void Show(bool all = false);
  std::string EditOneLine();
  void Apply(LineEditor& editor, const KeyAction& action);
  KeyAction WaitForKey();
  void ActOnSignals();

  ScreenModel screen_;
  std::unique_ptr<TerminalScreen> terminal_;
};

void TerminalConsole::WriteText(std::string_view text, bool line_end) {
  screen_.Write(text);
  if (line_end) screen_.NewLine();
  Show();
}

// Paints what changed; outside the line input the caret is hidden at the cursor.
void TerminalConsole::Show(bool all) {
  terminal_->Paint(screen_, all);
  terminal_->PlaceCaret(screen_.CursorColumn(), screen_.CursorRow(), CaretShape::Hidden);
}

std::string TerminalConsole::ReadLine() {
  std::string value = ReadOneValue(screen_, [this] { return EditOneLine(); });
  Show();
  return value;
}

std::string TerminalConsole::EditOneLine() {
  LineEditor editor(screen_);
  for (;;) {
    terminal_->Paint(screen_, false);
    terminal_->PlaceCaret(editor.CaretColumn(), editor.CaretRow(),
                          editor.Overwriting() ? CaretShape::Overwrite : CaretShape::Insert);
    if (editor.Finished()) return editor.Text();
    Apply(editor, WaitForKey());
  }
}

void TerminalConsole::Apply(LineEditor& editor, const KeyAction& action) {
  if (action.kind == KeyAction::Kind::Interrupt) common::EndRun();
  if (action.kind == KeyAction::Kind::Resize) terminal_->Paint(screen_, true);
  if (!ApplyToEditor(editor, action)) terminal_->Beep();
}

// Enter (or Space, which presses the only button) dismisses the box; the picture
// underneath comes back from the screen model.
void TerminalConsole::ShowMessage(std::string_view caption, std::string_view text,
                                  MessageIcon icon) {
  const MessageBoxLayout box = LayOutMessageBox(
      WideOf(Cp932ToUtf8(caption)), WideOf(Cp932ToUtf8(text)), icon, terminal_->Columns());
  for (bool dismissed = false; !dismissed;) {
    terminal_->DrawMessageBox(box);
    const KeyAction action = WaitForKey();
    if (action.kind == KeyAction::Kind::Interrupt) common::EndRun();
    if (action.kind == KeyAction::Kind::Resize) terminal_->Paint(screen_, true);
    dismissed = (action.kind == KeyAction::Kind::Edit && action.edit == EditKey::Enter) ||
                (action.kind == KeyAction::Kind::Type && action.bytes == " ");
  }
  Show(true);
}

KeyAction TerminalConsole::WaitForKey() {
  for (;;) {
    ActOnSignals();
    if (std::optional<TerminalKey> key = terminal_->ReadKey(kKeyWaitMs)) return MapKey(*key);
  }
}

// During the analysis the keys that wait are read and dropped, so that nothing
// typed ahead dismisses a later message box; Ctrl-C ends the run.
void TerminalConsole::ProcessMessages() {
  ActOnSignals();
  while (std::optional<TerminalKey> key = terminal_->ReadKey(0)) {
    const KeyAction action = MapKey(*key);
    if (action.kind == KeyAction::Kind::Interrupt) common::EndRun();
    if (action.kind == KeyAction::Kind::Resize) Show(true);
  }
}

// A terminal that has gone away gets its files closed here, before the run
// unwinds, since nothing can be shown any more.
void TerminalConsole::ActOnSignals() {
  const Interruption signal = PendingInterruption();
  if (signal == Interruption::HangUp || terminal_->InputGone()) {
    RunEndOfRunHook();
    common::EndRun();
  }
  if (signal == Interruption::Interrupt) common::EndRun();
}

}  // namespace

std::unique_ptr<ConsoleWindow> MakeTerminalConsole() {
  std::unique_ptr<TerminalScreen> terminal = TerminalScreen::Open();
  if (!terminal) return nullptr;
  return std::make_unique<TerminalConsole>(std::move(terminal));
}

}  // namespace console
