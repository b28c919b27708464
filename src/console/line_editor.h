#pragma once

// The line editor behind ReadLine: it edits one typed line directly on a
// ScreenModel, starting at the screen's cursor (just after "? "). Every change
// shows at once in the cells; cells freed by a deletion are blanked. The layout of
// the input follows the rules of ScreenModel::Write: it wraps after column 79 and
// never splits a double-byte character (a lead byte that would fall into column 79
// leaves that column blank and moves to column 0 of the next row).

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "console/screen_model.h"

namespace console {

// The keys that edit a line. Tab, Escape, Page Up, Page Down and the up and down
// arrows arrive as Ignored.
enum class EditKey { Backspace, Delete, Left, Right, Home, End, Insert, Enter, Ignored };

// At most this many bytes make one typed line.
constexpr std::size_t kMaxInputBytes = 255;

class LineEditor {
 public:
  explicit LineEditor(ScreenModel& screen);

  // One character: one byte, or a lead byte and its trail byte. false = refused
  // (the caller beeps): the line is full, the screen has no room left, the input
  // has ended, or the bytes are not one character.
  bool Type(std::string_view character);
  // false = refused (beep): Backspace at the start, Delete at the end, any key
  // after Enter. Left, Right, Home and End at the ends and ignored keys return true
  // and change nothing.
  bool Press(EditKey key);
  // Enter was pressed: the cursor stands at column 0 of the row after the input's
  // end, as writing the input and a CR LF would leave it (an input that ends in
  // column 79 has moved on to the next row already, so one row stays empty).
  bool Finished() const { return finished_; }
  // The typed bytes, Shift-JIS, at most 255.
  const std::string& Text() const { return text_; }

  // Where the caret stands on the screen while the line is edited: the cell of the
  // edit position, or (79, 23) when the input fills the screen's last cell.
  int CaretColumn() const;
  int CaretRow() const;
  bool Overwriting() const { return overwriting_; }

 private:
  struct Place {
    int column;
    int row;
  };
  // The cell of every byte of text, plus the cell after the last one; false when
  // the text does not fit on the screen from the input's start on.
  bool Layout(const std::string& text, std::vector<Place>& places) const;
  bool Replace(std::size_t at, std::size_t erase, std::string_view insert);
  void Redraw(const std::vector<Place>& old_places);
  std::size_t CharacterStart(std::size_t at) const;
  std::size_t CharacterLength(std::size_t at) const;
  void Finish();

  ScreenModel& screen_;
  int start_column_;
  int start_row_;
  std::string text_;
  std::vector<Place> places_;
  std::size_t caret_ = 0;  // byte index of the edit position
  bool overwriting_ = false;
  bool finished_ = false;
};

}  // namespace console
