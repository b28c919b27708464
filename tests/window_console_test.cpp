// The window console under Qt's offscreen platform: the opening window, keys and
// input-method text reaching the line editor, the message boxes, the picture of
// the screen, and closing the window at each kind of moment.

#include "console/window/window_console.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "common/error_number.h"
#include "console/window/window_factory.h"
#include "console/window/window_geometry.h"
#include "console_screen_text.h"

namespace console {
namespace {

using testing::CellText;

// "解" and "有限" in CP932.
constexpr std::string_view kKai = "\x89\xf0";
constexpr std::string_view kYuugen = "\x97\x4c\x8c\xc0";

// The application object is made by whichever test opens a window first, always
// with a locale in the environment that differs from the program's "C".
std::unique_ptr<WindowConsole> OpenWindow() {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  setenv("LC_ALL", "C.UTF-8", 1);
  std::unique_ptr<ConsoleWindow> console = MakeWindowConsole();
  return std::unique_ptr<WindowConsole>(static_cast<WindowConsole*>(console.release()));
}

void Click(QWidget& widget, int key, const QString& text = {},
           Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QTest::sendKeyEvent(QTest::Click, &widget, static_cast<Qt::Key>(key), text, modifiers);
}

// Typed text as a user's key presses, one key click per character; a character
// beyond ASCII arrives as the text of a key without a key code, as a keyboard
// layout delivers it.
void Type(QWidget& widget, const QString& text) {
  for (const QChar c : text) {
    if (c.unicode() < 0x80) {
      QTest::keyClick(&widget, c.toLatin1());
    } else {
      QTest::sendKeyEvent(QTest::Click, &widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
  }
}

void Commit(QWidget& widget, const QString& text) {
  QInputMethodEvent event;
  event.setCommitString(text);
  QApplication::sendEvent(&widget, &event);
}

// Runs `keys` once the line input waits, then returns what ReadLine returned.
std::string ReadWith(WindowConsole& console, const std::function<void(QWidget&)>& keys) {
  QTimer::singleShot(0, [&] { keys(console.Widget()); });
  return console.ReadLine();
}

TEST(WindowGeometry, OuterSizeIsTheOpeningSizeOrExactlyWhatTheScreenNeeds) {
  struct Row {
    const char* name;
    QSize screen;
    QMargins frame;
    QSize outer;
  };
  const Row rows[] = {
      {"8x18 cells in the usual frame", {640, 432}, {4, 23, 4, 4}, {648, 459}},
      {"no frame: the screen alone", {640, 432}, {}, {640, 432}},
      {"a larger screen keeps the opening size", {800, 480}, {4, 23, 4, 4}, {648, 459}},
      {"a narrower screen: its width and its whole height", {560, 480}, {4, 23, 4, 4}, {568, 507}},
      {"a lower screen: its height and its whole width", {720, 288}, {4, 23, 4, 4}, {728, 315}},
      // Frames as left/right/top/bottom; QMargins takes left, top, right, bottom.
      {"frame 11/11/20/5: wider and lower than 648 x 459", {640, 432}, {11, 20, 11, 5}, {662, 457}},
      {"frame 1/1/30/15: narrower and taller than 648 x 459",
       {640, 432},
       {1, 30, 1, 15},
       {642, 477}},
      {"frame 5/5/30/10: wider and taller keeps the opening size",
       {640, 432},
       {5, 30, 5, 10},
       {648, 459}},
      {"frame 4/4/23/3: one pixel lower than 648 x 459", {640, 432}, {4, 23, 4, 3}, {648, 458}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(OpeningOuterSize(row.screen, row.frame), row.outer);
  }
}

TEST(WindowConsole, DisplayIsReachableOnlyWhenAServerAnswers) {
  const char* saved = std::getenv("DISPLAY");
  const std::string display = saved ? saved : "";
  setenv("DISPLAY", ":65432", 1);  // no server listens there
  EXPECT_FALSE(DisplayReachable());
  unsetenv("DISPLAY");
  EXPECT_FALSE(DisplayReachable());
  if (saved) setenv("DISPLAY", display.c_str(), 1);
}

TEST(WindowConsole, OpeningTheWindowKeepsTheProgramLocale) {
  const std::string before = std::setlocale(LC_ALL, nullptr);
  auto console = OpenWindow();
  EXPECT_EQ(std::string(std::setlocale(LC_ALL, nullptr)), before);
}

TEST(WindowConsole, OpensAtItsPlaceWithCaptionIconAndTheWholeScreen) {
  auto console = OpenWindow();
  ScreenWidget& widget = console->Widget();
  EXPECT_EQ(widget.windowTitle(), QStringLiteral("QUOLMAR"));
  EXPECT_FALSE(widget.windowIcon().isNull());
  EXPECT_TRUE(widget.isVisible());
  EXPECT_EQ(widget.CellSize(), QSize(8, 18));
  EXPECT_EQ(widget.ScreenPixels(), QSize(640, 432));
  const QMargins frame = widget.windowHandle()->frameMargins();
  EXPECT_EQ(widget.frameGeometry(),
            QRect(kOpeningPosition, OpeningOuterSize(widget.ScreenPixels(), frame)));
  EXPECT_TRUE(widget.windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_TRUE(widget.windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_EQ(console->Screen().CursorColumn(), 0);
  EXPECT_EQ(console->Screen().CursorRow(), 0);
}

TEST(WindowConsole, KeysEditTheLineOnTheScreen) {
  auto console = OpenWindow();
  console->Locate(10, 10);
  const std::string value = ReadWith(*console, [](QWidget& w) {
    Type(w, "abc");
    Click(w, Qt::Key_Home);
    Type(w, "X");  // insert mode at the start: Xabc
    Click(w, Qt::Key_End);
    Click(w, Qt::Key_Insert);
    Click(w, Qt::Key_Left);
    Type(w, "Z");                 // overwrites the c: XabZ
    Click(w, Qt::Key_Backspace);  // Xab
    Click(w, Qt::Key_Home);
    Click(w, Qt::Key_Right);
    Click(w, Qt::Key_Delete);  // Xb
    for (int ignored :
         {Qt::Key_Tab, Qt::Key_Escape, Qt::Key_PageUp, Qt::Key_PageDown, Qt::Key_Up, Qt::Key_Down})
      Click(w, ignored);
    Click(w, Qt::Key_A, "\x01", Qt::ControlModifier);
    Click(w, Qt::Key_Return);
  });
  EXPECT_EQ(value, "Xb");
  const ScreenModel& screen = console->Screen();
  EXPECT_EQ(CellText(screen, 10, 10, 6), "? Xb  ");
  EXPECT_EQ(screen.CursorColumn(), 0);
  EXPECT_EQ(screen.CursorRow(), 11);
}

TEST(WindowConsole, JapaneseTextArrivesAsShiftJis) {
  auto console = OpenWindow();
  const std::string value = ReadWith(*console, [](QWidget& w) {
    Type(w, QStringLiteral("\u89e3"));          // 解 from a key
    Commit(w, QStringLiteral("\u6709\u9650"));  // 有限 from the input method
    Commit(w, QStringLiteral("\ud55c"));        // a Hangul syllable: not in CP932
    Type(w, QStringLiteral("\\"));
    Click(w, Qt::Key_Enter);
  });
  EXPECT_EQ(value, std::string(kKai) + std::string(kYuugen) + "\\");
  EXPECT_EQ(CellText(console->Screen(), 2, 0, 7), std::string(kKai) + std::string(kYuugen) + "\\");
}

TEST(WindowConsole, LineOfTwoValuesIsAskedAgain) {
  auto console = OpenWindow();
  int attempt = 0;
  std::function<void()> answer = [&] {
    QWidget& w = console->Widget();
    Type(w, ++attempt == 1 ? "C:x.spf" : "\"C:x.spf\"");
    Click(w, Qt::Key_Return);
    if (attempt == 1) QTimer::singleShot(0, answer);
  };
  QTimer::singleShot(0, answer);
  EXPECT_EQ(console->ReadLine(), "C:x.spf");
  EXPECT_EQ(attempt, 2);
}

TEST(WindowConsole, TheTwoHundredFiftySixthByteIsRefused) {
  auto console = OpenWindow();
  const std::string value = ReadWith(*console, [](QWidget& w) {
    Type(w, QString(256, QLatin1Char('n')));
    Click(w, Qt::Key_Return);
  });
  EXPECT_EQ(value, std::string(255, 'n'));
}

TEST(WindowConsole, KeysTypedBeforeTheInputWaitsAreKeptForIt) {
  auto console = OpenWindow();
  QWidget& w = console->Widget();
  Type(w, "a.spf");
  Click(w, Qt::Key_Return);
  Type(w, "b");
  EXPECT_EQ(console->ReadLine(), "a.spf");
  EXPECT_EQ(ReadWith(*console, [](QWidget& w2) { Click(w2, Qt::Key_Return); }), "b");
}

QMessageBox* VisibleBox() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    auto* box = qobject_cast<QMessageBox*>(widget);
    if (box && box->isVisible()) return box;
  }
  return nullptr;
}

// Calls `act` with the message box once it is up.
void WhenBoxIsUp(const std::function<void(QMessageBox&)>& act) {
  auto* poll = new QTimer;
  QObject::connect(poll, &QTimer::timeout, [poll, act] {
    if (QMessageBox* box = VisibleBox()) {
      poll->stop();
      poll->deleteLater();
      act(*box);
    }
  });
  poll->start(5);
}

TEST(WindowConsole, MessageBoxHasCaptionTextIconAndOneOkButton) {
  struct Row {
    const char* name;
    MessageIcon icon;
    QMessageBox::Icon shown;
  };
  const Row rows[] = {{"stop", MessageIcon::Stop, QMessageBox::Critical},
                      {"exclamation", MessageIcon::Exclamation, QMessageBox::Warning}};
  auto console = OpenWindow();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    bool seen = false;
    WhenBoxIsUp([&](QMessageBox& box) {
      seen = true;
      EXPECT_EQ(box.windowTitle(), QStringLiteral("\u89e3"));
      EXPECT_EQ(box.text(), QStringLiteral("\u6709\u9650"));
      EXPECT_EQ(box.icon(), row.shown);
      EXPECT_EQ(box.buttons().size(), 1);
      EXPECT_EQ(box.parentWidget(), &console->Widget());
      box.button(QMessageBox::Ok)->click();
    });
    console->ShowMessage(kKai, kYuugen, row.icon);
    EXPECT_TRUE(seen);
    EXPECT_EQ(VisibleBox(), nullptr);
  }
}

TEST(WindowConsole, KeysForTheWindowAreDroppedWhileAMessageBoxIsUp) {
  auto console = OpenWindow();
  WhenBoxIsUp([&](QMessageBox& box) {
    Type(console->Widget(), "zz");
    Click(console->Widget(), Qt::Key_Return);
    box.button(QMessageBox::Ok)->click();
  });
  console->ShowMessage(kKai, kYuugen, MessageIcon::Stop);
  EXPECT_EQ(ReadWith(*console,
                     [](QWidget& w) {
                       Type(w, "q");
                       Click(w, Qt::Key_Return);
                     }),
            "q");
}

TEST(WindowConsole, ClosingDuringTheAnalysisEndsTheRunAtTheNextCheck) {
  auto console = OpenWindow();
  QTimer::singleShot(30, [&] { console->Widget().close(); });
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(3);
  long checks = 0;
  EXPECT_THROW(
      {
        while (std::chrono::steady_clock::now() < give_up) {
          console->CheckMessages();
          ++checks;
        }
      },
      common::EndOfRun);
  EXPECT_GT(checks, 0);
  EXPECT_FALSE(console->Widget().isVisible());
}

TEST(WindowConsole, ClosingWhileTheLineInputWaitsEndsTheRunAtOnce) {
  auto console = OpenWindow();
  QTimer::singleShot(0, [&] {
    Type(console->Widget(), "half");
    console->Widget().close();
  });
  EXPECT_THROW(console->ReadLine(), common::EndOfRun);
}

TEST(WindowConsole, ClosingWhileAMessageBoxIsUpEndsTheRunAndTakesTheBoxAway) {
  auto console = OpenWindow();
  WhenBoxIsUp([&](QMessageBox&) { console->Widget().close(); });
  EXPECT_THROW(console->ShowMessage(kKai, kYuugen, MessageIcon::Stop), common::EndOfRun);
  EXPECT_EQ(VisibleBox(), nullptr);
}

// SIGINT and SIGTERM end the run as closing the window does: while the line input
// waits, while a message box is up, and at the next check of the analysis. The
// process is not killed: the run unwinds, so the main procedure closes the files.
TEST(WindowConsole, InterruptAndTerminateEndTheRunAtEveryKindOfMoment) {
  for (const int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal == SIGINT ? "SIGINT" : "SIGTERM");
    std::signal(signal, SIG_DFL);  // a test runner may have started us with it ignored
    {
      auto console = OpenWindow();
      QTimer::singleShot(0, [signal] { std::raise(signal); });
      EXPECT_THROW(console->ReadLine(), common::EndOfRun);
    }
    {
      auto console = OpenWindow();
      WhenBoxIsUp([signal](QMessageBox&) { std::raise(signal); });
      EXPECT_THROW(console->ShowMessage(kKai, kYuugen, MessageIcon::Stop), common::EndOfRun);
    }
    {
      auto console = OpenWindow();
      std::raise(signal);
      const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(3);
      EXPECT_THROW(
          {
            while (std::chrono::steady_clock::now() < give_up) console->CheckMessages();
          },
          common::EndOfRun);
    }
  }
}

TEST(WindowConsole, CloseConsoleHidesTheWindowWithoutEndingTheRun) {
  auto console = OpenWindow();
  console->CloseConsole();
  EXPECT_FALSE(console->Widget().isVisible());
  EXPECT_NO_THROW(console->CheckMessages());
}

TEST(WindowConsole, PositionsAndColoursOutOfRangeRaiseFive) {
  struct Row {
    const char* name;
    std::function<void(WindowConsole&)> call;
  };
  const Row rows[] = {
      {"column 80", [](WindowConsole& c) { c.Locate(80, 0); }},
      {"row 24", [](WindowConsole& c) { c.Locate(0, 24); }},
      {"row -1", [](WindowConsole& c) { c.Locate(0, -1); }},
      {"colour 16", [](WindowConsole& c) { c.SetColour(16); }},
      {"colour -1", [](WindowConsole& c) { c.SetColour(-1); }},
  };
  auto console = OpenWindow();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    try {
      row.call(*console);
      ADD_FAILURE() << "no error";
    } catch (const common::NumberedError& error) {
      EXPECT_EQ(error.Number(), common::ErrorNumber::InvalidArgument);
    }
  }
}

// The picture of the window, as the user sees it.
QImage Picture(WindowConsole& console) {
  QCoreApplication::processEvents();
  return console.Widget().grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// True when the pixel is the colour or a darker shade of it (an antialiased edge):
// its channels are zero where the colour's are and equal where they are not.
bool IsShadeOf(QRgb pixel, QRgb colour) {
  if (colour == qRgb(0, 0, 0)) return pixel == colour;
  int lit = -1;
  for (const auto& [p, c] :
       {std::pair{qRed(pixel), qRed(colour)}, std::pair{qGreen(pixel), qGreen(colour)},
        std::pair{qBlue(pixel), qBlue(colour)}}) {
    if (c == 0 && p != 0) return false;
    if (c != 0 && (p == 0 || (lit >= 0 && p != lit))) return false;
    if (c != 0) lit = p;
  }
  return true;
}

// Counts the pixels of one colour (or its shades) in a rectangle of cells.
int PixelsOf(const QImage& picture, QRect cells, QRgb colour) {
  int count = 0;
  for (int y = cells.top() * 18; y < (cells.bottom() + 1) * 18; ++y)
    for (int x = cells.left() * 8; x < (cells.right() + 1) * 8; ++x)
      if (IsShadeOf(picture.pixel(x, y), colour)) ++count;
  return count;
}

TEST(WindowConsole, TextShowsInItsColourAndDoubleByteCharactersSpanTwoCells) {
  auto console = OpenWindow();
  console->Locate(6, 2);
  console->SetColour(6);
  console->WriteText(kKai, false);
  console->SetColour(13);  // 13 shows as 5, cyan
  console->WriteText("|", true);
  const QImage picture = Picture(*console);
  const QRgb yellow = qRgb(255, 255, 0);
  const QRgb cyan = qRgb(0, 255, 255);
  EXPECT_GT(PixelsOf(picture, QRect(6, 2, 1, 1), yellow), 0);
  EXPECT_GT(PixelsOf(picture, QRect(7, 2, 1, 1), yellow), 0);
  EXPECT_GT(PixelsOf(picture, QRect(8, 2, 1, 1), cyan), 0);
  EXPECT_EQ(PixelsOf(picture, QRect(0, 0, 80, 2), qRgb(0, 0, 0)), 80 * 8 * 2 * 18);
  EXPECT_EQ(PixelsOf(picture, QRect(9, 2, 71, 1), qRgb(0, 0, 0)), 71 * 8 * 18);
}

TEST(WindowConsole, OverwrittenAndScrolledRowsAreRedrawn) {
  auto console = OpenWindow();
  const QRgb black = qRgb(0, 0, 0);
  console->Locate(0, 5);
  console->WriteText("#####", false);
  EXPECT_LT(PixelsOf(Picture(*console), QRect(0, 5, 5, 1), black), 5 * 8 * 18);
  console->Locate(0, 5);
  console->WriteText("     ", false);
  EXPECT_EQ(PixelsOf(Picture(*console), QRect(0, 5, 5, 1), black), 5 * 8 * 18);

  console->Locate(0, 23);
  console->WriteText("#", true);  // scrolls: the # moves to row 22, row 23 is new
  const QImage scrolled = Picture(*console);
  EXPECT_LT(PixelsOf(scrolled, QRect(0, 22, 1, 1), black), 8 * 18);
  EXPECT_EQ(PixelsOf(scrolled, QRect(0, 23, 80, 1), black), 80 * 8 * 18);
}

}  // namespace
}  // namespace console
