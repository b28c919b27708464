/*
 * Works out the geometry of a message box without drawing it. Each step feeds the next: the mark's
 * width fixes the text column, that fixes the room for wrapping, and the wrapped lines then give
 * the box its width and height.
 */
#include "console/terminal/terminal_message_box.h"

#include <algorithm>

#include "console/terminal/terminal_glyphs.h"

namespace console {
namespace {

constexpr int kFrame = 1;
constexpr int kPadding = 3;  // blank columns between the frame and the contents
constexpr int kMarkGap = 2;  // blank columns between the mark and the text
constexpr int kRed = 2;
constexpr int kYellow = 6;

}  // namespace

// Starts with one empty line, so empty text still gives one line. Example: "abcd" at width 3 gives
// "abc" and "d".
std::vector<std::wstring> WrapToWidth(std::wstring_view text, int width) {
  std::vector<std::wstring> lines(1);
  int used = 0;
  for (wchar_t c : text) {
    if (c == L'\r') continue;
    if (c == L'\n') {
      lines.emplace_back();
      used = 0;
      continue;
    }
    const int w = DisplayWidth(std::wstring_view(&c, 1));
    // A character wider than the whole line stays on an empty line; breaking there would only add
    // a blank line before it.
    if (used + w > width && !lines.back().empty()) {
      lines.emplace_back();
      used = 0;
    }
    lines.back().push_back(c);
    used += w;
  }
  return lines;
}

MessageBoxLayout LayOutMessageBox(std::wstring_view caption, std::wstring_view text,
                                  MessageIcon icon, int max_width) {
  MessageBoxLayout box;
  box.caption = caption;
  box.mark = icon == MessageIcon::Stop ? L"\u00d7" : L"!!";
  box.mark_colour = icon == MessageIcon::Stop ? kRed : kYellow;
  box.mark_column = kFrame + kPadding;
  box.text_column = box.mark_column + DisplayWidth(box.mark) + kMarkGap;
  // Example: "!!" puts the text at column 8, so 80 columns leave 80 - 8 - 3 - 1 = 68.
  const int room = std::max(1, max_width - box.text_column - kPadding - kFrame);
  box.lines = WrapToWidth(text, room);
  int text_width = 0;
  for (const std::wstring& line : box.lines) text_width = std::max(text_width, DisplayWidth(line));
  const int inner =
      std::max({box.text_column - kFrame + text_width + kPadding, DisplayWidth(box.caption) + 4,
                static_cast<int>(kOkButton.size()) + 2 * kPadding});
  box.width = inner + 2 * kFrame;
  // The frame, a blank row, the text, a blank row, the button row, the frame.
  box.height = kFrame + 1 + static_cast<int>(box.lines.size()) + 1 + 1 + kFrame;
  // One text line gives height 6 and button row 4, just above the bottom edge.
  box.button_row = box.height - 2;
  box.button_column = (box.width - static_cast<int>(kOkButton.size())) / 2;
  return box;
}

}  // namespace console
