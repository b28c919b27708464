#pragma once

// Helpers that read a ScreenModel back as text, for the console suites.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "console/screen_model.h"
#include "console/sjis.h"

namespace console::testing {

// The bytes of `length` cells from (column, row) on.
inline std::string CellText(const ScreenModel& screen, int column, int row, int length) {
  std::string text;
  for (int i = 0; i < length; ++i) text += static_cast<char>(screen.At(column + i, row).byte);
  return text;
}

// Bytes expected in the cells from (column, row) on.
struct Cells {
  int column, row;
  std::string bytes;
};

inline void ExpectCells(const ScreenModel& screen, const Cells& cells) {
  EXPECT_EQ(CellText(screen, cells.column, cells.row, static_cast<int>(cells.bytes.size())),
            cells.bytes)
      << "at (" << cells.column << ", " << cells.row << ")";
}

// A UTF-8 literal as Shift-JIS bytes (the conversion is checked on its own).
inline std::string Sjis(std::string_view utf8) { return Utf8ToCp932(utf8).value(); }

}  // namespace console::testing
