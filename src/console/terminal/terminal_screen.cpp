#include "console/terminal/terminal_screen.h"

#include <langinfo.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>

#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <term.h>

#include "console/run_signals.h"

namespace console {

struct TerminalScreen::ScreenHandle {
  SCREEN* screen = nullptr;
};

namespace {

// Escape arrives alone or as the start of a function key; this long is waited
// for the rest of a sequence.
constexpr int kEscapeDelayMs = 25;
// Reads that fail this many times in a row long before their timeout mean that
// the terminal has gone away.
constexpr int kQuickFailuresForGone = 20;

// Only the character type follows the user's locale: wide output needs it, and
// the number text of the files must keep its decimal point whatever the locale.
// A locale that is not UTF-8 falls back to C.UTF-8, since the screen is drawn as
// UTF-8.
// False when no UTF-8 character type can be had at all.
bool SetUpCharacterType() {
  std::setlocale(LC_CTYPE, "");
  if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");
  return std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
}

// The curses colour of a screen colour index: the screen's bits are 0 blue,
// 1 red, 2 green; curses' are 0 red, 1 green, 2 blue. Example: 6 (yellow) -> 3.
short CursesColourOf(int index) {
  const Rgb rgb = ColourOf(index);
  return static_cast<short>((rgb.red ? COLOR_RED : 0) | (rgb.green ? COLOR_GREEN : 0) |
                            (rgb.blue ? COLOR_BLUE : 0));
}

// True when $TERM names a terminal type that curses knows and that can address
// the cursor: a terminal without it (TERM=dumb) cannot hold a positioned screen.
// Tested on its own before newterm, which leaks its screen when it fails.
bool TerminalTypeUsable() {
  int error = 0;
  if (setupterm(nullptr, STDOUT_FILENO, &error) != OK) return false;
  const char* cup = tigetstr("cup");
  const bool usable = cup != nullptr && cup != reinterpret_cast<char*>(-1);
  del_curterm(cur_term);
  return usable;
}

}  // namespace

std::unique_ptr<TerminalScreen> TerminalScreen::Open() {
  if (!TerminalTypeUsable() || !SetUpCharacterType()) return nullptr;
  // Installed before curses starts, so that curses leaves these signals to us.
  InstallSignalHandlers();
  SCREEN* screen = newterm(nullptr, stdout, stdin);
  if (screen == nullptr) {
    RestoreSignalHandlers();
    return nullptr;
  }
  set_term(screen);
  std::unique_ptr<TerminalScreen> terminal(new TerminalScreen());
  terminal->handle_ = std::make_unique<ScreenHandle>(ScreenHandle{screen});
  terminal->open_ = true;
  raw();
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  intrflush(stdscr, FALSE);
  set_escdelay(kEscapeDelayMs);
  terminal->SetUpColours();
  curs_set(0);
  erase();
  refresh();
  return terminal;
}

TerminalScreen::~TerminalScreen() {
  Close();
  if (handle_ && handle_->screen) delscreen(handle_->screen);
}

void TerminalScreen::Close() {
  if (!open_) return;
  open_ = false;
  curs_set(1);
  endwin();
}

// One pair per colour index 0..7 (pair index + 1), foreground on black. The
// colours are full only in the bright set: with 16 colours or more the pairs use
// it (black stays black), with 8 the colours are drawn bold, which most
// terminals show bright. Example: index 6 (yellow) -> pair 7 = colour 11 on 0.
void TerminalScreen::SetUpColours() {
  if (!has_colors() || start_color() == ERR || COLORS < 8 || COLOR_PAIRS < 9) return;
  colours_ = true;
  bold_for_bright_ = COLORS < 16;
  for (int index = 0; index < 8; ++index) {
    short colour = CursesColourOf(index);
    if (!bold_for_bright_ && colour != COLOR_BLACK) colour = static_cast<short>(colour + 8);
    init_pair(static_cast<short>(index + 1), colour, COLOR_BLACK);
  }
  bkgdset(static_cast<chtype>(' ') | static_cast<chtype>(COLOR_PAIR(8)));
}

int TerminalScreen::AttributeOf(int colour) const {
  if (!colours_) return A_NORMAL;
  const int n = colour % 8;
  const int bold = bold_for_bright_ && n != 0 ? static_cast<int>(A_BOLD) : 0;
  return static_cast<int>(COLOR_PAIR(n + 1)) | bold;
}

bool TerminalScreen::TooSmall() const { return LINES < kRows || COLS < kColumns; }

int TerminalScreen::VisibleRows() const {
  return TooSmall() ? std::min(kRows, std::max(LINES - 1, 0)) : kRows;
}

int TerminalScreen::Columns() const { return std::min(COLS, kColumns); }

void TerminalScreen::Paint(ScreenModel& model, bool all) {
  if (model.Scrolls() != painted_scrolls_) {
    painted_scrolls_ = model.Scrolls();
    all = true;
  }
  if (all) erase();
  for (int row = 0; row < VisibleRows(); ++row) {
    if (all || model.RowDirty(row)) PaintRow(model, row);
  }
  if (TooSmall()) PaintSizeNotice();
  model.ClearDirty();
}

void TerminalScreen::PaintRow(const ScreenModel& model, int row) {
  move(row, 0);
  clrtoeol();
  for (const Glyph& glyph : RowGlyphs(model, row, glyphs_)) {
    if (glyph.column + glyph.cells > COLS) break;
    attrset(static_cast<attr_t>(AttributeOf(glyph.colour)));
    mvaddnwstr(row, glyph.column, glyph.text.c_str(), static_cast<int>(glyph.text.size()));
  }
  attrset(static_cast<attr_t>(AttributeOf(7)));
}

void TerminalScreen::PaintSizeNotice() {
  const std::wstring notice = L"\u7aef\u672b\u304c\u5c0f\u3055\u3059\u304e\u307e\u3059 (" +
                              std::to_wstring(COLS) + L"x" + std::to_wstring(LINES) +
                              L" < 80x24): terminal too small";
  attrset(A_REVERSE);
  move(LINES - 1, 0);
  clrtoeol();
  std::wstring fitted;
  int used = 0;
  for (wchar_t c : notice) {
    const int width = DisplayWidth(std::wstring_view(&c, 1));
    if (used + width > COLS - 1) break;
    fitted.push_back(c);
    used += width;
  }
  mvaddwstr(LINES - 1, 0, fitted.c_str());
  attrset(static_cast<attr_t>(AttributeOf(7)));
}

void TerminalScreen::PlaceCaret(int column, int row, CaretShape shape) {
  curs_set(shape == CaretShape::Hidden ? 0 : shape == CaretShape::Insert ? 1 : 2);
  move(std::clamp(row, 0, std::max(VisibleRows() - 1, 0)),
       std::clamp(column, 0, std::max(COLS - 1, 0)));
  refresh();
}

void TerminalScreen::Beep() { beep(); }

std::optional<TerminalKey> TerminalScreen::ReadKey(int wait_ms) {
  timeout(wait_ms);
  const auto start = std::chrono::steady_clock::now();
  wint_t code = 0;
  const int status = get_wch(&code);
  if (status == ERR) {
    const auto waited = std::chrono::steady_clock::now() - start;
    if (wait_ms > 0 && waited < std::chrono::milliseconds(wait_ms / 2)) {
      if (++quick_failures_ >= kQuickFailuresForGone) input_gone_ = true;
    } else {
      quick_failures_ = 0;
    }
    return std::nullopt;
  }
  quick_failures_ = 0;
  return TerminalKey{status == KEY_CODE_YES, static_cast<std::uint32_t>(code)};
}

}  // namespace console
