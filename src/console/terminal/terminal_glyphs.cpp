/*
 * Turns a row of the screen model into glyphs to draw: the row is cut into characters of one or
 * two cells, and each is converted through UTF-8 to wide text of exactly that width, once per
 * character and width. The conversion and wcwidth follow the LC_CTYPE locale, which must be set
 * before any text is cached.
 */
#include "console/terminal/terminal_glyphs.h"

#include <cwchar>

#include "console/sjis.h"

namespace console {
namespace {

bool IsControlByte(unsigned char b) { return b < 0x20 || b == 0x7F; }

// Keeps the characters that fit into `cells` columns and fills the rest with blanks.
std::wstring FitToCells(std::wstring_view wide, int cells) {
  std::wstring out;
  int used = 0;
  for (wchar_t c : wide) {
    int width = wcwidth(c);
    if (width < 0) {
      c = L'?';
      width = 1;
    }
    // A character that would cross the edge ends the text: a two-column character fitted into 1
    // cell leaves one blank.
    if (used + width > cells) break;
    out.push_back(c);
    used += width;
  }
  out.append(static_cast<std::size_t>(cells - used), L' ');
  return out;
}

}  // namespace

const std::wstring& GlyphCache::TextOf(std::string_view character, int cells) {
  std::string key(character);
  // The width is part of the key, since the same bytes fitted to another width give different
  // text.
  key.push_back(static_cast<char>('0' + cells));
  if (auto found = known_.find(key); found != known_.end()) return found->second;
  std::wstring wide;
  if (character.size() == 1 && IsControlByte(static_cast<unsigned char>(character[0])))
    wide = L" ";
  else
    wide = WideOf(Cp932ToUtf8(character));
  return known_.emplace(std::move(key), FitToCells(wide, cells)).first->second;
}

std::vector<Glyph> RowGlyphs(const ScreenModel& screen, int row, GlyphCache& cache) {
  std::vector<Glyph> glyphs;
  for (int column = 0; column < kColumns;) {
    const Cell& cell = screen.At(column, row);
    // A lead byte in column 79 has no cell after it, so it is converted alone.
    const bool pair = IsLeadByte(cell.byte) && column + 1 < kColumns;
    const int cells = pair ? 2 : 1;
    std::string character(1, static_cast<char>(cell.byte));
    if (pair) character.push_back(static_cast<char>(screen.At(column + 1, row).byte));
    glyphs.push_back(Glyph{column, cells, cell.colour, cache.TextOf(character, cells)});
    column += cells;
  }
  return glyphs;
}

int DisplayWidth(std::wstring_view text) {
  int width = 0;
  for (wchar_t c : text) {
    const int w = wcwidth(c);
    width += w < 0 ? 1 : w;
  }
  return width;
}

std::wstring WideOf(std::string_view utf8) {
  std::wstring out;
  std::mbstate_t state{};
  const char* p = utf8.data();
  std::size_t left = utf8.size();
  while (left > 0) {
    wchar_t c = 0;
    const std::size_t n = std::mbrtowc(&c, p, left, &state);
    if (n == static_cast<std::size_t>(-1) || n == static_cast<std::size_t>(-2)) {
      out.push_back(L'?');
      state = std::mbstate_t{};
      ++p;
      --left;
      continue;
    }
    // mbrtowc returns 0 for a NUL although it takes up one byte; without the 1 the loop would
    // never end.
    const std::size_t used = n == 0 ? 1 : n;
    out.push_back(c);
    p += used;
    left -= used;
  }
  return out;
}

}  // namespace console
