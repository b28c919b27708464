/*
 * Draws a laid-out message box straight over the painted screen. The layout counts from the box's
 * own corner, so top and left are added to each position. Later steps overwrite earlier ones:
 * blanks, frame with caption, mark, text, button. What lay underneath is not saved.
 */
#include <algorithm>

#define NCURSES_WIDECHAR 1
#include <curses.h>

#include "console/terminal/terminal_screen.h"

namespace console {

// The box stands in the middle of the part of the screen that the terminal
// shows; a box wider or taller than the terminal is cut at its right and bottom.
void TerminalScreen::DrawMessageBox(const MessageBoxLayout& box) {
  const int shown_rows = std::min(LINES, kRows);
  // Example: height 6 on 24 rows gives top 9. The floor of 0 keeps the top left corner in view.
  const int top = std::max(0, (shown_rows - box.height) / 2);
  const int left = std::max(0, (Columns() - box.width) / 2);
  attrset(static_cast<attr_t>(AttributeOf(7)));
  for (int row = 0; row < box.height && top + row < LINES; ++row) {
    move(top + row, left);
    // Stopping at COLS matters because addch wraps to the next line at the right edge.
    for (int column = 0; column < box.width && left + column < COLS; ++column) addch(' ');
  }
  DrawFrame(top, left, box);
  attrset(static_cast<attr_t>(AttributeOf(box.mark_colour)) | A_BOLD);
  mvaddwstr(top + box.text_row, left + box.mark_column, box.mark.c_str());
  attrset(static_cast<attr_t>(AttributeOf(7)));
  for (std::size_t i = 0; i < box.lines.size(); ++i) {
    mvaddwstr(top + box.text_row + static_cast<int>(i), left + box.text_column,
              box.lines[i].c_str());
  }
  attrset(A_REVERSE);
  // Curses needs a terminated string, which a string_view does not promise.
  mvaddwstr(top + box.button_row, left + box.button_column, std::wstring(kOkButton).c_str());
  attrset(static_cast<attr_t>(AttributeOf(7)));
  curs_set(0);
  refresh();
}

void TerminalScreen::DrawFrame(int top, int left, const MessageBoxLayout& box) {
  const int bottom = top + box.height - 1;
  const int right = left + box.width - 1;
  mvhline(top, left + 1, ACS_HLINE, box.width - 2);
  mvhline(bottom, left + 1, ACS_HLINE, box.width - 2);
  mvvline(top + 1, left, ACS_VLINE, box.height - 2);
  mvvline(top + 1, right, ACS_VLINE, box.height - 2);
  mvaddch(top, left, ACS_ULCORNER);
  mvaddch(top, right, ACS_URCORNER);
  mvaddch(bottom, left, ACS_LLCORNER);
  mvaddch(bottom, right, ACS_LRCORNER);
  // Written after the top line, which would otherwise cover it.
  const std::wstring caption = L" " + box.caption + L" ";
  mvaddwstr(top, left + 2, caption.c_str());
}

}  // namespace console
