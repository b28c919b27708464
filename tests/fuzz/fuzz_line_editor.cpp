// The line editor and the splitting of the typed line on arbitrary key scripts.
// The first two bytes place the input (column, row) on a screen whose cells all
// hold "."; each further byte is a key: 00-0F an editing key, a lead byte with the
// byte after it a double-byte character, anything else a single byte (which the
// editor may refuse). Checked after every key:
//  - the text is at most 255 bytes of whole characters;
//  - the cells from the input's start show the text laid out as the screen lays
//    out any text (a double-byte character never starts in column 79: that cell
//    is blank), and every cell the input has ever used beyond the text's end is
//    blank again, while cells it never used keep their ".";
//  - the caret stands on the screen;
// and after Enter, that the line splits into a value exactly when it is one
// value: unquoted without "," or ":", or quoted with only blanks after the close.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/cp932_bytes.h"
#include "console/line_editor.h"
#include "console/line_input.h"
#include "console/screen_model.h"
#include "fuzz_property.h"

namespace {

using console::EditKey;
using console::kColumns;
using console::kRows;

using fuzz::Fail;

constexpr EditKey kKeys[] = {EditKey::Backspace, EditKey::Delete, EditKey::Left,
                             EditKey::Right,     EditKey::Home,   EditKey::End,
                             EditKey::Insert,    EditKey::Enter,  EditKey::Ignored};

// The cells of the text from (column, row): one per byte, in order, with the
// blank cells a double-byte character leaves at column 79 listed in `skipped`.
// Returns false when the text runs off the screen.
bool LayOut(std::string_view text, int column, int row, std::vector<int>& cells,
            std::vector<int>& skipped) {
  int at = row * kColumns + column;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = common::CharacterLengthAt(text, i);
    if (length == 2 && at % kColumns == kColumns - 1) skipped.push_back(at++);
    for (std::size_t b = 0; b < length; ++b) cells.push_back(at++);
    i += length;
  }
  return at <= kColumns * kRows;
}

void CheckWholeCharacters(const std::string& text) {
  if (text.size() > console::kMaxInputBytes) Fail("more than 255 bytes");
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = common::CharacterLengthAt(text, i);
    if (length == 1 && common::IsLeadByte(static_cast<unsigned char>(text[i])))
      Fail("a lead byte without its trail");
    i += length;
  }
}

// After every key the cells up to the farthest one used are compared; after the
// last key (`all`) every cell to the end of the screen.
void CheckCells(const console::ScreenModel& screen, const std::string& text, int column, int row,
                std::vector<bool>& used, int& farthest, bool all) {
  std::vector<int> cells;
  std::vector<int> skipped;
  if (!LayOut(text, column, row, cells, skipped)) Fail("the text runs off the screen");
  std::vector<int> expected(kColumns * kRows, -1);  // -1: blank if used, else "."
  for (std::size_t i = 0; i < cells.size(); ++i)
    expected[static_cast<std::size_t>(cells[i])] = static_cast<unsigned char>(text[i]);
  for (const int cell : skipped) expected[static_cast<std::size_t>(cell)] = ' ';
  for (const int cell : cells) used[static_cast<std::size_t>(cell)] = true;
  for (const int cell : skipped) used[static_cast<std::size_t>(cell)] = true;
  if (!cells.empty()) farthest = std::max(farthest, cells.back() + 1);
  const int end = all ? kColumns * kRows : std::min(farthest + 1, kColumns * kRows);
  for (int cell = row * kColumns + column; cell < end; ++cell) {
    const auto index = static_cast<std::size_t>(cell);
    const int want = expected[index] >= 0 ? expected[index] : (used[index] ? ' ' : '.');
    if (screen.At(cell % kColumns, cell / kColumns).byte != want)
      Fail("a cell differs from the text");
  }
}

// The one-value rule, stated on its own: leading blanks skipped; a quoted value
// must be followed by blanks only; an unquoted one may hold no "," or ":".
void CheckSplit(const std::string& line) {
  const std::optional<std::string> value = console::SplitTypedLine(line);
  const std::size_t first = line.find_first_not_of(' ');
  bool one_value = true;
  if (first != std::string::npos && line[first] == '"') {
    const std::size_t close = line.find('"', first + 1);
    one_value =
        close == std::string::npos || line.find_first_not_of(' ', close + 1) == std::string::npos;
  } else if (first != std::string::npos) {
    one_value = line.find_first_of(",:", first) == std::string::npos;
  }
  if (value.has_value() != one_value) Fail("the split disagrees with the one-value rule");
  if (value && line.find(*value) == std::string::npos) Fail("the value is not part of the line");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const int column = data[0] % kColumns;
  const int row = data[1] % kRows;
  console::ScreenModel screen;
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kColumns; ++c) screen.Put(c, r, console::Cell{'.', 7});
  screen.Locate(column, row);
  console::LineEditor editor(screen);
  std::vector<bool> used(kColumns * kRows, false);
  int farthest = row * kColumns + column;
  for (std::size_t i = 2; i < size && !editor.Finished(); ++i) {
    const std::uint8_t b = data[i];
    if (b < 0x10) {
      editor.Press(kKeys[b % 9]);
    } else if (common::IsLeadByte(b) && i + 1 < size) {
      const char pair[2] = {static_cast<char>(b), static_cast<char>(data[++i])};
      editor.Type(std::string_view(pair, 2));
    } else {
      const char single = static_cast<char>(b);
      editor.Type(std::string_view(&single, 1));
    }
    CheckWholeCharacters(editor.Text());
    if (!editor.Finished()) {
      const bool last = i + 1 >= size;
      CheckCells(screen, editor.Text(), column, row, used, farthest, last);
      if (editor.CaretColumn() < 0 || editor.CaretColumn() >= kColumns || editor.CaretRow() < 0 ||
          editor.CaretRow() >= kRows)
        Fail("the caret is off the screen");
    }
  }
  if (editor.Finished()) CheckSplit(editor.Text());
  return 0;
}
