/*
 * Drives a LineEditor with typed byte strings and keys, then compares the text it holds, its
 * caret, and the cells and cursor of the ScreenModel it draws on. Input starts where the screen's
 * cursor stands, so a test that needs a certain place calls Locate before it builds the editor.
 * The larger tests run tables of rows, with a new screen and editor for each row so that no state
 * carries over. The rest cover the insert mode, colours, the two length limits and what Enter does
 * to the cursor.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/line_editor.h"
#include "console_screen_text.h"

namespace console {
namespace {

using testing::Cells;
using testing::CellText;
using testing::ExpectCells;

// These constants are one character each, made of a lead and a trail byte, and take two cells. A
// string's byte count is therefore also its cell count, which the expected columns rely on.
const std::string kKai = "\x89\xf0";   // 解
const std::string kSeki = "\x90\xcd";  // 析
const std::string kSo = "\x83\x5c";    // ソ: its trail byte is a backslash

// One step of typing: a character or a key, and whether the editor takes it.
struct Step {
  // Because an empty string selects the key, a step cannot try Type with an empty string.
  std::string typed;  // empty: press `key`
  EditKey key = EditKey::Ignored;
  bool taken = true;
};
// The {} gives key the zero value of EditKey and not the default Ignored; this has no effect,
// since RunSteps reads key only when typed is empty.
Step T(std::string typed, bool taken = true) { return Step{std::move(typed), {}, taken}; }
Step K(EditKey key, bool taken = true) { return Step{{}, key, taken}; }

// Uses EXPECT, so a wrong answer is reported with its step index, counted from 0, and the later
// steps still run.
void RunSteps(LineEditor& editor, const std::vector<Step>& steps) {
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const Step& step = steps[i];
    const bool taken = step.typed.empty() ? editor.Press(step.key) : editor.Type(step.typed);
    EXPECT_EQ(taken, step.taken) << "step " << i;
  }
}

struct EditRow {
  const char* name;
  int column, row;  // where the input starts
  std::vector<Step> steps;
  std::string text;
  // One entry per stretch of a screen row, so wrapped input needs two. Blanks at the end of an
  // entry check that cells given up by the input were cleared.
  std::vector<Cells> cells;
  // The caret is the editor's own position within the input; the screen's cursor is checked
  // separately and stays at the start.
  int caret_column, caret_row;
};

TEST(LineEditor, KeySequencesEditTextAndCells) {
  using K_ = EditKey;
  // The wrap rows follow from 80 columns, 0 to 79. With the start at 78, "a" takes 78 and a
  // double-byte would need 79 and 80, so it moves whole to columns 0 and 1 of the next row, column
  // 79 stays blank and the caret ends at 2. With the start at 77, "b" and a double-byte fill 77 to
  // 79; inserting "a" in front moves the double-byte down, and Backspace brings it back, leaving
  // two blanks on the next row.
  const EditRow rows[] = {
      {"typing inserts", 54, 10, {T("a"), T("b"), T("c")}, "abc", {{54, 10, "abc "}}, 57, 10},
      {"insert mode at the start",
       54,
       10,
       {T("a"), T("c"), K(K_::Left), T("b")},
       "abc",
       {{54, 10, "abc"}},
       56,
       10},
      {"Insert switches to overwriting",
       54,
       10,
       {T("a"), T("b"), T("c"), K(K_::Home), K(K_::Insert), T("X"), T("Y")},
       "XYc",
       {{54, 10, "XYc"}},
       56,
       10},
      {"Insert twice inserts again",
       54,
       10,
       {T("a"), T("b"), K(K_::Home), K(K_::Insert), K(K_::Insert), T("X")},
       "Xab",
       {{54, 10, "Xab"}},
       55,
       10},
      {"overwriting at the end appends",
       54,
       10,
       {K(K_::Insert), T("a"), T("b")},
       "ab",
       {{54, 10, "ab"}},
       56,
       10},
      {"overwriting a double-byte with one byte frees a cell",
       54,
       10,
       {T(kKai), T("b"), K(K_::Home), K(K_::Insert), T("a")},
       "ab",
       {{54, 10, "ab "}},
       55,
       10},
      {"overwriting one byte with a double-byte",
       54,
       10,
       {T("a"), T("b"), K(K_::Home), K(K_::Insert), T(kKai)},
       kKai + "b",
       {{54, 10, kKai + "b"}},
       56,
       10},
      {"a lead byte and its trail are one character",
       54,
       10,
       {T(kKai), T(kSeki), K(K_::Left), T("x")},
       kKai + "x" + kSeki,
       {{54, 10, kKai + "x" + kSeki}},
       57,
       10},
      {"Backspace deletes the character before the caret",
       54,
       10,
       {T("a"), T(kKai), T("b"), K(K_::Left), K(K_::Backspace)},
       "ab",
       {{54, 10, "ab  "}},
       55,
       10},
      {"Delete deletes the character at the caret",
       54,
       10,
       {T("a"), T(kKai), T("b"), K(K_::Home), K(K_::Right), K(K_::Delete)},
       "ab",
       {{54, 10, "ab  "}},
       55,
       10},
      {"nothing to delete is refused",
       54,
       10,
       {K(K_::Backspace, false), K(K_::Delete, false), T("a"), K(K_::Delete, false), K(K_::Home),
        K(K_::Backspace, false)},
       "a",
       {{54, 10, "a"}},
       54,
       10},
      {"Home and End",
       54,
       10,
       {T("a"), T("b"), K(K_::Home), T("X"), K(K_::End), T("Y")},
       "XabY",
       {{54, 10, "XabY"}},
       58,
       10},
      {"Left and Right stop at the ends",
       54,
       10,
       {T("a"), K(K_::Right), T("b"), K(K_::Left), K(K_::Left), K(K_::Left), T("X")},
       "Xab",
       {{54, 10, "Xab"}},
       55,
       10},
      {"ignored keys change nothing",
       54,
       10,
       {T("a"), K(K_::Ignored), T("b")},
       "ab",
       {{54, 10, "ab"}},
       56,
       10},
      {"a trail byte 5C is no separate character",
       54,
       10,
       {T(kSo), K(K_::Left), T("x")},
       "x" + kSo,
       {{54, 10, "x" + kSo}},
       55,
       10},
      {"not one character is refused",
       54,
       10,
       {T("ab", false), T("\x89", false), T("\x89\x20", false), T("\t", false), T("\x7f", false),
        T("\x80", false), T("\xb1")},
       "\xb1",
       {{54, 10, "\xb1 "}},
       55,
       10},
      {"input wraps onto the next row",
       78,
       5,
       {T("a"), T("b"), T("c"), T("d")},
       "abcd",
       {{78, 5, "ab"}, {0, 6, "cd"}},
       2,
       6},
      {"double-byte reaching column 79 moves to the next row",
       78,
       5,
       {T("a"), T(kKai)},
       "a" + kKai,
       {{78, 5, "a "}, {0, 6, kKai}},
       2,
       6},
      {"caret before a moved double-byte",
       78,
       5,
       {T("a"), T(kKai), K(EditKey::Left)},
       "a" + kKai,
       {{78, 5, "a "}, {0, 6, kKai}},
       0,
       6},
      {"insertion pushes a double-byte over the row end",
       77,
       5,
       {T("b"), T(kKai), K(K_::Home), T("a")},
       "ab" + kKai,
       {{77, 5, "ab "}, {0, 6, kKai}},
       78,
       5},
      {"deletion pulls it back and blanks the freed cells",
       77,
       5,
       {T("b"), T(kKai), K(K_::Home), T("a"), K(K_::Backspace)},
       "b" + kKai,
       {{77, 5, "b" + kKai}, {0, 6, "  "}},
       77,
       5},
      {"a first character that moves to the next row blanks the start cell",
       79,
       5,
       {T("a"), K(K_::Home), T(kKai)},
       kKai + "a",
       {{79, 5, " "}, {0, 6, kKai + "a"}},
       2,
       6},
      {"and moving back fills it again",
       79,
       5,
       {T(kKai), T("a"), K(K_::Home), K(K_::Delete)},
       "a",
       {{79, 5, "a"}, {0, 6, "   "}},
       79,
       5},
  };
  for (const EditRow& row : rows) {
    SCOPED_TRACE(row.name);
    ScreenModel screen;
    screen.Locate(row.column, row.row);
    LineEditor editor(screen);
    RunSteps(editor, row.steps);
    EXPECT_EQ(editor.Text(), row.text);
    for (const Cells& cells : row.cells) ExpectCells(screen, cells);
    EXPECT_EQ(editor.CaretColumn(), row.caret_column);
    EXPECT_EQ(editor.CaretRow(), row.caret_row);
    // Holds for the whole table because no row presses Enter; a row that did would also fail the
    // cursor checks below.
    EXPECT_FALSE(editor.Finished());
    EXPECT_EQ(screen.CursorColumn(), row.column) << "editing leaves the cursor alone";
    EXPECT_EQ(screen.CursorRow(), row.row);
  }
}

// A new editor inserts, which the rows of the key table that never press Insert depend on.
TEST(LineEditor, ReportsOverwriting) {
  ScreenModel screen;
  LineEditor editor(screen);
  EXPECT_FALSE(editor.Overwriting());
  editor.Press(EditKey::Insert);
  EXPECT_TRUE(editor.Overwriting());
}

TEST(LineEditor, EchoesInTheCurrentColourOverOldCells) {
  ScreenModel screen;
  screen.Locate(54, 10);
  screen.Write("old-name");
  screen.Locate(54, 10);
  // Set after the old name is written, so that the old cells keep colour 7 and the echo can be
  // told apart by its 5.
  screen.SetColour(5);
  LineEditor editor(screen);
  editor.Type("n");
  editor.Type("e");
  editor.Type("w");
  editor.Press(EditKey::Backspace);
  // "new" covers columns 54 to 56 of "old-name" and Backspace blanks 56. That blank carries the
  // input's colour, while column 57 onwards was never reached and keeps both its text and its
  // colour.
  EXPECT_EQ(CellText(screen, 54, 10, 8), "ne -name") << "only cells the input used change";
  EXPECT_EQ(screen.At(54, 10).colour, 5);
  EXPECT_EQ(screen.At(56, 10).colour, 5);
  EXPECT_EQ(screen.At(57, 10).colour, 7);
}

TEST(LineEditorLimit, TakesAtMost255Bytes) {
  ScreenModel screen;
  LineEditor editor(screen);
  // ASSERT stops the test at the first refusal, as the byte counts below make sense only with
  // exactly 254 bytes in place.
  for (int i = 0; i < 254; ++i) ASSERT_TRUE(editor.Type("a"));
  EXPECT_FALSE(editor.Type(kKai)) << "a double-byte would make 256";
  EXPECT_TRUE(editor.Type("b")) << "the 255th byte";
  EXPECT_FALSE(editor.Type("c")) << "the 256th byte";
  editor.Press(EditKey::Home);
  EXPECT_FALSE(editor.Type("c")) << "inserting in the middle";
  editor.Press(EditKey::Insert);
  // The limit applies to the length after the change: 255 - 1 + 2 = 256 is refused, 255 - 1 + 1 =
  // 255 is taken. The refusal leaves the caret at the start, so the next "c" replaces the first
  // byte.
  EXPECT_FALSE(editor.Type(kKai)) << "overwriting one byte with two";
  EXPECT_TRUE(editor.Type("c")) << "overwriting one byte with one";
  EXPECT_EQ(editor.Text(), "c" + std::string(253, 'a') + "b");
  // Input from the top left corner fills rows 0 to 2 with 240 bytes, so row 3 holds the last 15,
  // 14 times "a" and the "b", followed by an unused cell.
  EXPECT_EQ(CellText(screen, 0, 3, 16), std::string(14, 'a') + "b ");
}

TEST(LineEditorLimit, TakesNoMoreThanTheCellsLeftOnTheScreen) {
  ScreenModel screen;
  screen.Locate(70, 23);
  LineEditor editor(screen);
  // Columns 70 to 79 of the last row give ten cells; nine are filled here, leaving one.
  for (int i = 0; i < 9; ++i) ASSERT_TRUE(editor.Type("a"));
  EXPECT_FALSE(editor.Type(kKai)) << "column 79 is left, and a double-byte never splits";
  EXPECT_TRUE(editor.Type("b")) << "the last cell of the screen";
  EXPECT_FALSE(editor.Type("c"));
  EXPECT_EQ(editor.CaretColumn(), 79) << "the caret stays on the screen";
  EXPECT_EQ(editor.CaretRow(), 23);
  editor.Press(EditKey::Home);
  // Inserting at the front is refused too, since it would push the final "b" off the screen.
  EXPECT_FALSE(editor.Type("x"));
  EXPECT_EQ(editor.Text(), "aaaaaaaaab");
  EXPECT_EQ(screen.Scrolls(), 0u) << "editing never scrolls";
}

// The four cells from 76 to 79 take exactly two double-bytes, so the limit does not cost a cell
// when the widths fit.
TEST(LineEditorLimit, DoubleBytesFillTheLastCells) {
  ScreenModel screen;
  screen.Locate(76, 23);
  LineEditor editor(screen);
  EXPECT_TRUE(editor.Type(kKai));
  EXPECT_TRUE(editor.Type(kSeki));
  EXPECT_FALSE(editor.Type("a"));
  EXPECT_EQ(CellText(screen, 76, 23, 4), kKai + kSeki);
}

struct EnterRow {
  const char* name;
  int column, row;
  // Fed to the editor byte by byte, so a double-byte here would arrive as two halves and be
  // refused.
  std::string typed;  // single bytes
  int end_column, end_row;
  std::uint64_t scrolls;
  // Where the text stands after Enter, so its row is already reduced by the scrolls.
  Cells cells;
};

TEST(LineEditorEnter, MovesTheCursorToTheNextRow) {
  // Enter goes to the row below the one where the input ends, and input that fills column 79 ends
  // at column 0 of the next row. So "abcd" from column 76 of row 10 ends on row 11 and Enter leads
  // to row 12. On row 23 the same input needs one scroll for its end and one for Enter, which
  // lifts the text to row 21.
  const EnterRow rows[] = {
      {"input on row 10", 54, 10, "abc", 0, 11, 0, {54, 10, "abc"}},
      {"empty input", 54, 10, "", 0, 11, 0, {54, 10, " "}},
      {"input wrapped onto row 11", 78, 10, "abc", 0, 12, 0, {0, 11, "c"}},
      {"input ending in column 79 has moved on already",
       76,
       10,
       "abcd",
       0,
       12,
       0,
       {76, 10, "abcd"}},
      {"input on row 23 scrolls", 54, 23, "abc", 0, 23, 1, {54, 22, "abc"}},
      {"input filling the screen scrolls twice", 76, 23, "abcd", 0, 23, 2, {76, 21, "abcd"}},
  };
  for (const EnterRow& row : rows) {
    SCOPED_TRACE(row.name);
    ScreenModel screen;
    screen.Locate(row.column, row.row);
    LineEditor editor(screen);
    for (const char c : row.typed) ASSERT_TRUE(editor.Type(std::string(1, c)));
    EXPECT_TRUE(editor.Press(EditKey::Enter));
    EXPECT_TRUE(editor.Finished());
    EXPECT_EQ(editor.Text(), row.typed);
    EXPECT_EQ(screen.CursorColumn(), row.end_column);
    EXPECT_EQ(screen.CursorRow(), row.end_row);
    EXPECT_EQ(screen.Scrolls(), row.scrolls);
    ExpectCells(screen, row.cells);
    // After Enter the editor refuses both characters and keys, and the text stays readable as it
    // was entered.
    EXPECT_FALSE(editor.Type("x")) << "the line is done";
    EXPECT_FALSE(editor.Press(EditKey::Backspace));
    EXPECT_EQ(editor.Text(), row.typed);
  }
}

}  // namespace
}  // namespace console
