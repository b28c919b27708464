#pragma once

// Helpers that read a ScreenModel back as text, for the console suites.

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

// A UTF-8 literal as Shift-JIS bytes (the conversion is checked on its own).
inline std::string Sjis(std::string_view utf8) { return Utf8ToCp932(utf8).value(); }

}  // namespace console::testing
