#pragma once

// How one row of the Shift-JIS screen becomes terminal text. Every screen cell
// keeps its own terminal column: a single-byte character fills one column, a
// double-byte character two. A double-byte character that the terminal draws one
// column wide (circled digits, Greek, box drawing) is followed by a blank so that
// the columns after it stay in place.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "console/screen_model.h"

namespace console {

// Text that fills exactly `cells` terminal columns from `column` on, in one colour.
struct Glyph {
  int column = 0;
  int cells = 1;
  int colour = 7;
  std::wstring text;
};

// Turns CP932 characters into wide text, remembering every character it has seen:
// a screen holds few different characters and is repainted often.
class GlyphCache {
 public:
  // The wide text of one character (one byte, or a lead and a trail byte) filled
  // with blanks to `cells` columns. Control bytes show as blanks; a character that
  // does not convert, or that the terminal cannot print, shows as '?'.
  // Example (UTF-8 locale): "\x87\x40" ("①", one column) with 2 cells -> L"① ".
  const std::wstring& TextOf(std::string_view character, int cells);

 private:
  std::map<std::string, std::wstring, std::less<>> known_;
};

// The glyphs of one row, left to right, covering columns 0..79. The colour of a
// double-byte character is that of its lead byte.
std::vector<Glyph> RowGlyphs(const ScreenModel& screen, int row, GlyphCache& cache);

// The number of terminal columns that wide text takes; unprintable characters count 1.
int DisplayWidth(std::wstring_view text);

// UTF-8 text as wide text, through the C library's multibyte conversion (the
// process must run in a UTF-8 LC_CTYPE); an invalid sequence becomes '?'.
std::wstring WideOf(std::string_view utf8);

}  // namespace console
