#pragma once

// The 80 x 24 text screen that every console backend shows: one Shift-JIS byte
// and one colour index per cell, the cursor, the current colour, and a dirty flag
// per row so that a backend repaints only what changed. It knows nothing of any
// window system.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/cp932_bytes.h"

namespace console {

constexpr int kColumns = 80;
constexpr int kRows = 24;

struct Cell {
  unsigned char byte = ' ';
  unsigned char colour = 7;
};

// The code page 932 byte classes, used by the screen and every backend.
using common::CharacterLengthAt;
using common::IsLeadByte;
using common::IsTrailByte;

// The (R, G, B) of a colour index: bit 0 blue, bit 1 red, bit 2 green, each full or
// off; 8..15 show as 0..7.
struct Rgb {
  unsigned char red, green, blue;
};
constexpr Rgb ColourOf(int index) {
  const int n = index % 8;
  return Rgb{static_cast<unsigned char>((n & 2) ? 255 : 0),
             static_cast<unsigned char>((n & 4) ? 255 : 0),
             static_cast<unsigned char>((n & 1) ? 255 : 0)};
}

class ScreenModel {
 public:
  ScreenModel();  // all cells blank (and dirty), cursor (0, 0), colour 7

  void Locate(int column, int row);  // 5 outside the screen
  void SetColour(int index);         // 5 outside 0..15
  int Colour() const { return colour_; }
  int CursorColumn() const { return column_; }
  int CursorRow() const { return row_; }

  // Places the bytes from the cursor on: CR to column 0, LF to column 0 of the
  // next row, the wrap after column 79, a double-byte character never split
  // between rows (column 79 then gets a blank), scrolling below row 23. A lead
  // byte at the end of the bytes takes the first byte of the next Write as its
  // trail. Example: "AB" at (78, 0) fills (78, 0) and (79, 0) and leaves the cursor
  // at (0, 1); "\x89\xf0" (解) at (79, 0) blanks (79, 0) and fills (0, 1), (1, 1).
  void Write(std::string_view bytes);
  void NewLine();  // CR LF

  const Cell& At(int column, int row) const { return cells_[Slot(row)][Slot(column)]; }
  // Sets one cell without moving the cursor (the line editor redraws with it);
  // 5 outside the screen.
  void Put(int column, int row, Cell cell);

  bool RowDirty(int row) const { return dirty_[Slot(row)]; }
  void ClearDirty();
  // Counts the scrolls so far, so that a backend can scroll its picture too.
  std::uint64_t Scrolls() const { return scrolls_; }

 private:
  // The array position of a column or row, one within the screen.
  static std::size_t Slot(int index) { return static_cast<std::size_t>(index); }

  void PlaceByte(unsigned char b);
  void AdvanceRow();
  void Scroll();

  std::array<std::array<Cell, kColumns>, kRows> cells_{};
  std::array<bool, kRows> dirty_{};
  int column_ = 0;
  int row_ = 0;
  int colour_ = 7;
  bool trail_due_ = false;  // the last byte placed was a lead byte
  std::uint64_t scrolls_ = 0;
};

}  // namespace console
