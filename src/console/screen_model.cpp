#include "console/screen_model.h"

#include <algorithm>

#include "common/error_number.h"

namespace console {
namespace {

constexpr unsigned char kCarriageReturn = 0x0D;
constexpr unsigned char kLineFeed = 0x0A;

void CheckPosition(int column, int row) {
  if (column < 0 || column >= kColumns || row < 0 || row >= kRows) {
    common::Raise(common::ErrorNumber::InvalidArgument);
  }
}

}  // namespace

ScreenModel::ScreenModel() { dirty_.fill(true); }

void ScreenModel::Locate(int column, int row) {
  CheckPosition(column, row);
  column_ = column;
  row_ = row;
  trail_due_ = false;
}

void ScreenModel::SetColour(int index) {
  if (index < 0 || index > 15) common::Raise(common::ErrorNumber::InvalidArgument);
  colour_ = index;
}

void ScreenModel::Write(std::string_view bytes) {
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (trail_due_ && IsTrailByte(b)) {
      trail_due_ = false;
      PlaceByte(b);
      continue;
    }
    trail_due_ = false;
    if (b == kCarriageReturn) {
      column_ = 0;
    } else if (b == kLineFeed) {
      AdvanceRow();
    } else {
      // A double-byte character never straddles two rows.
      if (IsLeadByte(b) && column_ == kColumns - 1) PlaceByte(' ');
      PlaceByte(b);
      trail_due_ = IsLeadByte(b);
    }
  }
}

void ScreenModel::NewLine() { Write("\r\n"); }

void ScreenModel::Put(int column, int row, Cell cell) {
  CheckPosition(column, row);
  cells_[Slot(row)][Slot(column)] = cell;
  dirty_[Slot(row)] = true;
}

void ScreenModel::ClearDirty() { dirty_.fill(false); }

// Places one byte at the cursor in the current colour; after column 79 the cursor
// goes on to column 0 of the next row at once.
void ScreenModel::PlaceByte(unsigned char b) {
  cells_[Slot(row_)][Slot(column_)] = Cell{b, static_cast<unsigned char>(colour_)};
  dirty_[Slot(row_)] = true;
  if (++column_ == kColumns) AdvanceRow();
}

void ScreenModel::AdvanceRow() {
  column_ = 0;
  if (row_ == kRows - 1) {
    Scroll();
  } else {
    ++row_;
  }
}

// Rows 1..23 move up by one, row 0 is lost and row 23 becomes blank.
void ScreenModel::Scroll() {
  std::move(cells_.begin() + 1, cells_.end(), cells_.begin());
  cells_.back().fill(Cell{});
  dirty_.fill(true);
  ++scrolls_;
}

}  // namespace console
