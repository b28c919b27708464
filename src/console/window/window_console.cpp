#include "console/window/window_console.h"

#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QWindow>
#include <cstdlib>
#include <utility>

#include "common/error_number.h"
#include "console/line_input.h"
#include "console/run_signals.h"
#include "console/sjis.h"
#include "console/window/window_geometry.h"
#include "console/window/window_icon.h"

namespace console {
namespace {

// The console whose files must be closed when the display goes away. When the X
// connection breaks, Qt reports it and calls exit(1); the exit handler then closes
// the files of the run and ends the process with status 0, as every run ends.
WindowConsole* live_console = nullptr;

void CloseFilesAtExit() {
  if (WindowConsole* console = std::exchange(live_console, nullptr)) {
    try {
      console->DisplayLost();
    } catch (...) {
      // A file that cannot be closed now cannot be reported either: no window.
    }
    _exit(0);
  }
}

void Arm(WindowConsole* console) {
  static const bool registered = std::atexit(CloseFilesAtExit) == 0;
  if (registered) live_console = console;
}

void Disarm(WindowConsole* console) {
  if (live_console == console) live_console = nullptr;
}

QString FromCp932(std::string_view bytes) { return QString::fromStdString(Cp932ToUtf8(bytes)); }

// How long the opening waits for the window to be mapped, so that the window
// manager's frame is known when the size is chosen.
constexpr int kMapWaitMilliseconds = 500;

// How often a wait looks for a recorded SIGINT or SIGTERM: Qt's event loop goes
// back to sleep after a signal cuts its wait short, so it needs a timer to look.
constexpr int kSignalLookMilliseconds = 50;

// The keyboard buffer holds as many keys as one full line needs, and Enter.
constexpr std::size_t kTypeaheadLimit = kMaxInputBytes + 1;

}  // namespace

WindowConsole::WindowConsole() : widget_(std::make_unique<ScreenWidget>(screen_)) {
  Arm(this);
  widget_->setWindowTitle(QStringLiteral("QUOLMAR"));
  widget_->setWindowIcon(FrameIcon());
  widget_->SetStrokeHandler([this](const KeyStroke& stroke) { OnStroke(stroke); });
  QObject::connect(widget_.get(), &ScreenWidget::Closed, [this] {
    if (waiting_) waiting_->quit();
  });
  owns_signals_ =
      InstallSignalHandlers(EndingSignals::InterruptAndTerminate, InheritedIgnore::Keep);
  QObject::connect(&signal_look_, &QTimer::timeout, [this] { QuitWaitingOnSignal(); });
  signal_look_.start(kSignalLookMilliseconds);
  PlaceWindow();
}

WindowConsole::~WindowConsole() {
  signal_look_.stop();
  if (owns_signals_) RestoreSignalHandlers();
  Disarm(this);
}

void WindowConsole::QuitWaitingOnSignal() {
  if (waiting_ && PendingInterruption() != Interruption::None) waiting_->quit();
}

// The frame is at (22, 22); the outer size is 648 x 459 or, where that is larger,
// what the whole screen in its frame needs. The frame's margins are known only
// once the window is mapped, so the client size is set again then.
void WindowConsole::PlaceWindow() {
  const QSize screen = widget_->ScreenPixels();
  widget_->resize(OpeningOuterSize(screen, QMargins()));
  widget_->move(kOpeningPosition);
  widget_->show();
  QElapsedTimer waited;
  waited.start();
  while (!widget_->windowHandle()->isExposed() && waited.elapsed() < kMapWaitMilliseconds)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  const QMargins frame = widget_->windowHandle()->frameMargins();
  widget_->resize(OpeningOuterSize(screen, frame).shrunkBy(frame));
  widget_->move(kOpeningPosition);
  widget_->activateWindow();
  widget_->setFocus();
}

void WindowConsole::Locate(int column, int row) { screen_.Locate(column, row); }

void WindowConsole::SetColour(int index) { screen_.SetColour(index); }

void WindowConsole::WriteText(std::string_view text, bool line_end) {
  screen_.Write(text);
  if (line_end) screen_.NewLine();
  widget_->Refresh();
}

std::string WindowConsole::ReadLine() {
  std::string value = ReadOneValue(screen_, [this] { return EditOneLine(); });
  widget_->Refresh();
  return value;
}

// One typed line: a local event loop runs until Enter or until the window closes.
std::string WindowConsole::EditOneLine() {
  LineEditor editor(screen_);
  QEventLoop loop;
  editor_ = &editor;
  waiting_ = &loop;
  ReplayTypeahead();
  ShowCaret();
  widget_->Refresh();
  if (!editor.Finished() && !stroke_failure_ && !widget_->UserClosed() &&
      PendingInterruption() == Interruption::None)
    loop.exec();
  editor_ = nullptr;
  waiting_ = nullptr;
  widget_->SetCaret(std::nullopt);
  widget_->Refresh();
  if (stroke_failure_) std::rethrow_exception(std::exchange(stroke_failure_, nullptr));
  EndIfClosed();
  return editor.Text();
}

// Keys typed before the line input waits are kept, as a keyboard buffer keeps
// them, and edit the next line; what is left after its Enter waits for the line
// after it. Example: "a.spf", Enter typed while the title is drawn gives the
// first ReadLine "a.spf" at once.
void WindowConsole::ReplayTypeahead() {
  while (!typeahead_.empty() && !editor_->Finished() && !stroke_failure_) {
    const KeyStroke stroke = std::move(typeahead_.front());
    typeahead_.pop_front();
    OnStroke(stroke);
  }
}

// Runs inside the event loop, so nothing may be thrown through it: a failure is
// kept and rethrown once the loop has returned. While a message box is up the
// window takes no keys, as under a modal box.
void WindowConsole::OnStroke(const KeyStroke& stroke) {
  if (box_up_) return;
  if (!editor_ || editor_->Finished()) {
    if (typeahead_.size() < kTypeaheadLimit) typeahead_.push_back(stroke);
    return;
  }
  try {
    const bool accepted = stroke.key ? editor_->Press(*stroke.key) : TypeText(stroke.text);
    if (!accepted) QApplication::beep();
    ShowCaret();
    widget_->Refresh();
    if (editor_->Finished()) waiting_->quit();
  } catch (...) {
    stroke_failure_ = std::current_exception();
    waiting_->quit();
  }
}

// Typed text becomes CP932 and is typed one character at a time; a character that
// CP932 cannot hold, or one the editor refuses, stops the typing (and beeps).
bool WindowConsole::TypeText(const QString& text) {
  const std::optional<std::string> bytes = Utf8ToCp932(text.toStdString());
  if (!bytes) return false;
  for (std::size_t at = 0; at < bytes->size();) {
    const std::size_t length = CharacterLengthAt(*bytes, at);
    if (!editor_->Type(std::string_view(*bytes).substr(at, length))) return false;
    at += length;
  }
  return true;
}

void WindowConsole::ShowCaret() {
  if (!editor_ || editor_->Finished()) {
    widget_->SetCaret(std::nullopt);
    return;
  }
  widget_->SetCaret(Caret{editor_->CaretColumn(), editor_->CaretRow(), editor_->Overwriting()});
}

// The box is transient for the window and the window takes no input while it is
// up, but it is not modal for Qt: a modal box would make Qt refuse the window's
// close, and closing the window must end the run at any moment.
void WindowConsole::ShowMessage(std::string_view caption, std::string_view text, MessageIcon icon) {
  QMessageBox box(icon == MessageIcon::Stop ? QMessageBox::Critical : QMessageBox::Warning,
                  FromCp932(caption), FromCp932(text), QMessageBox::Ok, widget_.get());
  box.setWindowModality(Qt::NonModal);
  box.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                     Qt::WindowCloseButtonHint);
  QEventLoop loop;
  QObject::connect(&box, &QDialog::finished, &loop, &QEventLoop::quit);
  waiting_ = &loop;
  box_up_ = true;
  widget_->Refresh();
  box.show();
  if (!widget_->UserClosed() && PendingInterruption() == Interruption::None) loop.exec();
  box_up_ = false;
  waiting_ = nullptr;
  box.hide();
  EndIfClosed();
}

void WindowConsole::CloseConsole() {
  Disarm(this);
  widget_->hide();
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void WindowConsole::ProcessMessages() {
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  EndIfClosed();
}

// The window closed by the user, or a SIGINT or SIGTERM recorded: the run ends,
// and its end closes every file.
void WindowConsole::EndIfClosed() {
  if (widget_->UserClosed() || PendingInterruption() != Interruption::None) common::EndRun();
}

}  // namespace console
