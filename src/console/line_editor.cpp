#include "console/line_editor.h"

#include <algorithm>
#include <cassert>
#include <utility>

namespace console {
namespace {

constexpr int kScreenCells = kColumns * kRows;

// A character that may be typed: a printable single byte (20-7E, or a half-width
// katakana A1-DF) or a lead byte with its trail byte.
bool IsTypeable(std::string_view character) {
  if (character.size() == 1) {
    const auto b = static_cast<unsigned char>(character[0]);
    return (b >= 0x20 && b <= 0x7E) || (b >= 0xA1 && b <= 0xDF);
  }
  return character.size() == 2 && IsLeadByte(static_cast<unsigned char>(character[0])) &&
         IsTrailByte(static_cast<unsigned char>(character[1]));
}

}  // namespace

LineEditor::LineEditor(ScreenModel& screen)
    : screen_(screen),
      start_column_(screen.CursorColumn()),
      start_row_(screen.CursorRow()),
      places_{Place{start_column_, start_row_}} {}

bool LineEditor::Type(std::string_view character) {
  if (finished_ || !IsTypeable(character)) return false;
  const std::size_t erase = overwriting_ && caret_ < text_.size() ? CharacterLength(caret_) : 0;
  if (!Replace(caret_, erase, character)) return false;
  caret_ += character.size();
  return true;
}

bool LineEditor::Press(EditKey key) {
  if (finished_) return false;
  switch (key) {
    case EditKey::Backspace: {
      if (caret_ == 0) return false;
      const std::size_t before = CharacterStart(caret_);
      if (!Replace(before, caret_ - before, {})) return false;
      caret_ = before;
      return true;
    }
    case EditKey::Delete:
      return caret_ < text_.size() && Replace(caret_, CharacterLength(caret_), {});
    case EditKey::Left:
      if (caret_ > 0) caret_ = CharacterStart(caret_);
      return true;
    case EditKey::Right:
      if (caret_ < text_.size()) caret_ += CharacterLength(caret_);
      return true;
    case EditKey::Home:
      caret_ = 0;
      return true;
    case EditKey::End:
      caret_ = text_.size();
      return true;
    case EditKey::Insert:
      overwriting_ = !overwriting_;
      return true;
    case EditKey::Enter:
      Finish();
      return true;
    case EditKey::Ignored:
      return true;
  }
  return true;
}

// The caret stands on the cell of the edit position. When the input fills the
// screen's last cell, the position after it lies below the screen, and the caret
// stays on that last cell (79, 23).
int LineEditor::CaretColumn() const {
  const Place& place = places_[caret_];
  return place.row < kRows ? place.column : kColumns - 1;
}

int LineEditor::CaretRow() const { return std::min(places_[caret_].row, kRows - 1); }

// Lays the text out as Write would place it from the input's start: a lead byte
// that would fall into column 79 moves to column 0 of the next row. Example: from
// (78, 5), "a解" puts 'a' at (78, 5), leaves (79, 5) blank and puts 解 at (0, 6) and
// (1, 6); the position after it is (2, 6).
bool LineEditor::Layout(const std::string& text, std::vector<Place>& places) const {
  places.clear();
  int column = start_column_;
  int row = start_row_;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = IsLeadByte(static_cast<unsigned char>(text[i])) ? 2 : 1;
    if (length == 2 && column == kColumns - 1) {
      column = 0;
      ++row;
    }
    for (std::size_t k = 0; k < length && i < text.size(); ++k, ++i) {
      if (row >= kRows) return false;
      places.push_back(Place{column, row});
      if (++column == kColumns) {
        column = 0;
        ++row;
      }
    }
  }
  places.push_back(Place{column, row});
  return true;
}

// Replaces `erase` bytes at byte index `at` by `insert`; false (and nothing changes)
// when the result would pass 255 bytes or the end of the screen.
bool LineEditor::Replace(std::size_t at, std::size_t erase, std::string_view insert) {
  std::string text = text_;
  text.replace(at, erase, insert);
  std::vector<Place> places;
  if (text.size() > kMaxInputBytes || !Layout(text, places)) return false;
  const std::vector<Place> old_places = std::exchange(places_, std::move(places));
  text_ = std::move(text);
  Redraw(old_places);
  return true;
}

// Blanks every cell from the input's start to the end of the old or the new
// layout, then puts the text's bytes, all in the current colour. The blanking
// starts at the input's start cell, not at the first byte's place: a first
// character that has become double-byte in column 79 moves to the next row and
// leaves that cell blank.
void LineEditor::Redraw(const std::vector<Place>& old_places) {
  const auto linear = [](const Place& p) { return p.row * kColumns + p.column; };
  const int first = linear(Place{start_column_, start_row_});
  const int last =
      std::min(std::max(linear(old_places.back()), linear(places_.back())), kScreenCells);
  const auto colour = static_cast<unsigned char>(screen_.Colour());
  for (int cell = first; cell < last; ++cell) {
    screen_.Put(cell % kColumns, cell / kColumns, Cell{' ', colour});
  }
  for (std::size_t i = 0; i < text_.size(); ++i) {
    screen_.Put(places_[i].column, places_[i].row,
                Cell{static_cast<unsigned char>(text_[i]), colour});
  }
}

// The byte index of the character that ends just before byte index `at`.
std::size_t LineEditor::CharacterStart(std::size_t at) const {
  std::size_t start = 0;
  for (std::size_t i = 0; i < at; i += CharacterLength(i)) start = i;
  return start;
}

std::size_t LineEditor::CharacterLength(std::size_t at) const {
  assert(at < text_.size());
  return IsLeadByte(static_cast<unsigned char>(text_[at])) ? 2 : 1;
}

// Enter: the cursor goes to column 0 of the row after the input's end, as writing
// the input and a CR LF would leave it (scrolling when that row is below row 23).
void LineEditor::Finish() {
  screen_.Locate(start_column_, start_row_);
  screen_.Write(text_);
  screen_.NewLine();
  finished_ = true;
}

}  // namespace console
