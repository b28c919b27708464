/*
 * Pins down the behaviour of the 80 by 24 cell ScreenModel: where written bytes land, how the
 * cursor wraps and scrolls, which calls are refused and which rows are marked as changed. The
 * tests drive it through Locate, SetColour, Write and Put, then read cells back with CellText,
 * ExpectCells or At. Cursor and colour are state that carries over from call to call, so each
 * test, and each row of the write and range tables, starts from a new screen. The mapping from
 * colour index to RGB is checked separately at the end.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/error_number.h"
#include "console/screen_model.h"
#include "console_screen_text.h"
#include "support/raised.h"

namespace console {
namespace {

using testing::Cells;
using testing::CellText;
using testing::ExpectCells;

const std::string kKai = "\x89\xf0";  // 解: its trail byte F0 also lies in the lead range

struct WriteRow {
  const char* name;
  int column, row;                  // where the writing starts
  std::vector<std::string> writes;  // one Write call each
  int end_column, end_row;          // the cursor afterwards
  std::vector<Cells> cells;
};

// The cursor never rests past column 79: "abc" from column 77 fills the row and leaves the cursor
// at column 0 of the next. A double-byte character that would start in column 79 moves down whole
// and leaves a blank there, even when its two bytes arrive in separate writes.
TEST(ScreenModelWrite, PlacesBytesAndMovesTheCursor) {
  const WriteRow rows[] = {
      {"plain text", 0, 0, {"abc"}, 3, 0, {{0, 0, "abc"}}},
      {"CR returns to column 0", 5, 1, {"ab\rX"}, 1, 1, {{0, 1, "X"}, {5, 1, "ab"}}},
      {"LF goes to column 0 of the next row", 5, 1, {"ab\nc"}, 1, 2, {{5, 1, "ab"}, {0, 2, "c"}}},
      {"CR LF", 5, 1, {"ab\r\nc"}, 1, 2, {{0, 2, "c"}}},
      {"text ending in column 79 wraps at once", 77, 3, {"abc"}, 0, 4, {{77, 3, "abc"}}},
      {"text runs on into the next row", 78, 3, {"abcd"}, 2, 4, {{78, 3, "ab"}, {0, 4, "cd"}}},
      {"double-byte in columns 78 and 79", 78, 3, {kKai}, 0, 4, {{78, 3, kKai}}},
      {"double-byte never split", 79, 3, {kKai}, 2, 4, {{79, 3, " "}, {0, 4, kKai}}},
      {"double-byte split over two writes",
       79,
       3,
       {"\x89", "\xf0"},
       2,
       4,
       {{79, 3, " "}, {0, 4, kKai}}},
      {"trail byte in column 79 is no lead", 77, 3, {"a" + kKai}, 0, 4, {{77, 3, "a" + kKai}}},
      {"half-width katakana takes one cell", 79, 3, {"\xb1"}, 0, 4, {{79, 3, "\xb1"}}},
      {"lead byte before a CR stands alone", 10, 3, {"\x89\r\xf0"}, 1, 3, {{0, 3, "\xf0"}}},
  };
  for (const WriteRow& row : rows) {
    SCOPED_TRACE(row.name);
    ScreenModel screen;
    screen.Locate(row.column, row.row);
    for (const std::string& bytes : row.writes) screen.Write(bytes);
    EXPECT_EQ(screen.CursorColumn(), row.end_column);
    EXPECT_EQ(screen.CursorRow(), row.end_row);
    for (const Cells& cells : row.cells) ExpectCells(screen, cells);
    // The lowest row reached here is 4, so a scroll would mean a wrap or line end was miscounted.
    EXPECT_EQ(screen.Scrolls(), 0u);
  }
}

// The colour is stored with a cell when it is written. Later SetColour calls do not recolour it,
// and the untouched cell at column 3 keeps the default 7.
TEST(ScreenModelWrite, CellsTakeTheCurrentColourOnly) {
  ScreenModel screen;
  EXPECT_EQ(screen.Colour(), 7);
  screen.SetColour(6);
  screen.Write("ab");
  screen.SetColour(3);
  screen.Write("c");
  EXPECT_EQ(screen.At(0, 0).colour, 6);
  EXPECT_EQ(screen.At(1, 0).colour, 6);
  EXPECT_EQ(screen.At(2, 0).colour, 3);
  EXPECT_EQ(screen.At(3, 0).colour, 7);
}

TEST(ScreenModelScroll, LineEndBelowRow23MovesRowsUp) {
  ScreenModel screen;
  screen.Write("row0\r\nrow1");
  screen.Locate(0, 23);
  screen.Write("last\r\n");
  EXPECT_EQ(screen.Scrolls(), 1u);
  EXPECT_EQ(CellText(screen, 0, 0, 4), "row1");
  EXPECT_EQ(CellText(screen, 0, 22, 4), "last");
  EXPECT_EQ(CellText(screen, 0, 23, 4), "    ");
  EXPECT_EQ(screen.CursorColumn(), 0);
  EXPECT_EQ(screen.CursorRow(), 23);
}

// Filling row 23 with the a's scrolls once and filling it with the b's scrolls again, so the title
// climbs from row 2 to row 0, the a's end in row 21 and the b's in row 22. The c's do not fill
// their row and stay in 23.
TEST(ScreenModelScroll, TextWithoutLineEndsScrollsOneRowAtATime) {
  ScreenModel screen;
  screen.Locate(6, 2);
  screen.Write("title");
  screen.Locate(0, 23);
  screen.Write(std::string(80, 'a') + std::string(80, 'b') + "ccccc");
  EXPECT_EQ(screen.Scrolls(), 2u);
  EXPECT_EQ(CellText(screen, 6, 0, 5), "title");
  EXPECT_EQ(CellText(screen, 0, 21, 80), std::string(80, 'a'));
  EXPECT_EQ(CellText(screen, 0, 22, 80), std::string(80, 'b'));
  EXPECT_EQ(CellText(screen, 0, 23, 6), "ccccc ");
  EXPECT_EQ(screen.CursorColumn(), 5);
  EXPECT_EQ(screen.CursorRow(), 23);

  screen.Locate(0, 23);
  // The title now sits in row 0, so the first of these full rows already pushes it off.
  screen.Write(std::string(23 * 80, 'd'));
  EXPECT_NE(CellText(screen, 6, 0, 5), "title") << "the title scrolls away";
}

// Columns 75 to 79 take the five letters. The scroll comes with the last letter, without waiting
// for another byte.
TEST(ScreenModelScroll, TextEndingInTheLastCellScrollsAtOnce) {
  ScreenModel screen;
  screen.Locate(75, 23);
  screen.Write("abcde");
  EXPECT_EQ(screen.Scrolls(), 1u);
  EXPECT_EQ(CellText(screen, 75, 22, 5), "abcde");
  EXPECT_EQ(screen.At(75, 23).byte, ' ');
  EXPECT_EQ(screen.CursorRow(), 23);
  EXPECT_EQ(screen.CursorColumn(), 0);
}

// The row that scrolls in is blank in colour 7, not in the current colour 2, while the row moved
// up keeps its own colours.
TEST(ScreenModelScroll, ClearedRowHasTheDefaultColour) {
  ScreenModel screen;
  screen.SetColour(2);
  screen.Locate(0, 23);
  screen.Write("x\n");
  EXPECT_EQ(screen.At(0, 23).byte, ' ');
  EXPECT_EQ(screen.At(0, 23).colour, 7);
  EXPECT_EQ(screen.At(0, 22).colour, 2);
}

struct RangeRow {
  const char* name;
  std::function<void(ScreenModel&)> act;
};

TEST(ScreenModelRange, OutsideTheScreenRaisesInvalidArgument) {
  const RangeRow rows[] = {
      {"column -1", [](ScreenModel& s) { s.Locate(-1, 0); }},
      {"column 80", [](ScreenModel& s) { s.Locate(80, 0); }},
      {"row -1", [](ScreenModel& s) { s.Locate(0, -1); }},
      {"row 24", [](ScreenModel& s) { s.Locate(0, 24); }},
      {"colour -1", [](ScreenModel& s) { s.SetColour(-1); }},
      {"colour 16", [](ScreenModel& s) { s.SetColour(16); }},
      {"put at column 80", [](ScreenModel& s) { s.Put(80, 0, Cell{}); }},
      {"put at row 24", [](ScreenModel& s) { s.Put(0, 24, Cell{}); }},
  };
  for (const RangeRow& row : rows) {
    SCOPED_TRACE(row.name);
    ScreenModel screen;
    // Cursor and colour are set away from their starting values, so a refused call that reset them
    // would show as well as one that moved them.
    screen.Locate(3, 4);
    screen.SetColour(5);
    EXPECT_EQ(support::Raised([&] { row.act(screen); }), common::ErrorNumber::InvalidArgument);
    EXPECT_EQ(screen.CursorColumn(), 3) << "a refused move leaves the cursor";
    EXPECT_EQ(screen.CursorRow(), 4);
    EXPECT_EQ(screen.Colour(), 5);
  }
}

TEST(ScreenModelRange, EdgesAreInside) {
  ScreenModel screen;
  EXPECT_NO_THROW(screen.Locate(79, 23));
  EXPECT_NO_THROW(screen.Locate(0, 0));
  EXPECT_NO_THROW(screen.SetColour(0));
  EXPECT_NO_THROW(screen.SetColour(15));
}

// A new screen has each row marked, so ClearDirty must come first for single changes to be seen.
// The "a" goes to column 79 of row 5 and the "b" wraps to row 6, which marks both; Put marks row 9
// without using the cursor.
TEST(ScreenModelDirty, MarksTheRowsThatChanged) {
  ScreenModel screen;
  for (int row = 0; row < kRows; ++row) EXPECT_TRUE(screen.RowDirty(row)) << "new screen";
  screen.ClearDirty();
  screen.Locate(79, 5);
  EXPECT_FALSE(screen.RowDirty(5)) << "moving the cursor changes no cell";
  screen.Write("ab");
  screen.Put(0, 9, Cell{'x', 7});
  for (int row = 0; row < kRows; ++row) {
    EXPECT_EQ(screen.RowDirty(row), row == 5 || row == 6 || row == 9) << "row " << row;
  }
  screen.ClearDirty();
  screen.Locate(0, 23);
  // A scroll marks even rows that were blank before and after it, because it moves the whole
  // screen.
  screen.Write("\n");
  for (int row = 0; row < kRows; ++row) EXPECT_TRUE(screen.RowDirty(row)) << "scrolled";
}

// Bit 1 gives blue, 2 red and 4 green, so 5 = 4 + 1 is green with blue. Bit 8 changes nothing: 9
// looks like 1 and 14 like 6.
TEST(ColourOf, BitsGiveBlueRedGreen) {
  struct Row {
    int index;
    Rgb rgb;
  };
  const Row rows[] = {{0, {0, 0, 0}},     {1, {0, 0, 255}},     {2, {255, 0, 0}},
                      {3, {255, 0, 255}}, {4, {0, 255, 0}},     {5, {0, 255, 255}},
                      {6, {255, 255, 0}}, {7, {255, 255, 255}}, {9, {0, 0, 255}},
                      {14, {255, 255, 0}}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.index);
    const Rgb rgb = ColourOf(row.index);
    EXPECT_EQ(rgb.red, row.rgb.red);
    EXPECT_EQ(rgb.green, row.rgb.green);
    EXPECT_EQ(rgb.blue, row.rgb.blue);
  }
}

}  // namespace
}  // namespace console
