#pragma once

// The message box of the terminal console: a framed overlay in the middle of the
// screen with the caption in its top edge, the icon's mark ("×" for stop, "!!"
// for exclamation), the text wrapped to the box, and an [OK] button.
//
//   ┌ エラー ──────────────────────────┐
//   │                                 │
//   │   ×  そのファイルは存在しません。  │
//   │                                 │
//   │              [OK]               │
//   └─────────────────────────────────┘

#include <string>
#include <string_view>
#include <vector>

#include "console/console_window.h"

namespace console {

struct MessageBoxLayout {
  int width = 0;   // terminal columns, frame included
  int height = 0;  // rows, frame included
  std::wstring caption;
  std::wstring mark;
  int mark_colour = 7;  // a screen colour index: red for stop, yellow for exclamation
  std::vector<std::wstring> lines;
  int mark_column = 0;  // where the mark stands, from the box's left edge
  int text_row = 2;     // the first text line, from the box's top edge
  int text_column = 0;  // where the text lines start, from the box's left edge
  int button_row = 0;
  int button_column = 0;
};

inline constexpr std::wstring_view kOkButton = L"[OK]";

// Lays the box out for a screen `max_width` columns wide; the text wraps at
// character boundaries so that no line is wider than the box can hold.
MessageBoxLayout LayOutMessageBox(std::wstring_view caption, std::wstring_view text,
                                  MessageIcon icon, int max_width);

// Splits text into lines of at most `width` terminal columns (at least one
// character per line), breaking at line feeds too.
std::vector<std::wstring> WrapToWidth(std::wstring_view text, int width);

}  // namespace console
