// The pieces of the terminal console that need no terminal: the meaning of each
// key, the terminal text of the screen cells, and the layout of a message box.

#include <curses.h>
#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

#include "console/screen_model.h"
#include "console/terminal/terminal_glyphs.h"
#include "console/terminal/terminal_keys.h"
#include "console/terminal/terminal_message_box.h"

namespace console {
namespace {

class TerminalParts : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr); }
};

// Keys are checked by what they do to a line typed into the editor, so that each
// row states an effect a user sees, not the key's name in the code.
TerminalKey Fn(int code) { return TerminalKey{true, static_cast<std::uint32_t>(code)}; }
TerminalKey Ch(std::uint32_t code) { return TerminalKey{false, code}; }

struct KeyRow {
  const char* name;
  std::vector<TerminalKey> keys;  // typed after "abc", caret at the end
  std::string text;               // the line afterwards
  int beeps;
  bool finished;  // Enter has ended the line
};

TEST_F(TerminalParts, KeysHaveTheirEffectOnTheLine) {
  const TerminalKey x = Ch('X');
  const KeyRow rows[] = {
      {"left arrow moves back one character", {Fn(KEY_LEFT), x}, "abXc", 0, false},
      {"right arrow moves on one character", {Fn(KEY_HOME), Fn(KEY_RIGHT), x}, "aXbc", 0, false},
      {"home goes to the start", {Fn(KEY_HOME), x}, "Xabc", 0, false},
      {"end goes to the end", {Fn(KEY_HOME), Fn(KEY_END), x}, "abcX", 0, false},
      {"insert switches to overwriting", {Fn(KEY_HOME), Fn(KEY_IC), x}, "Xbc", 0, false},
      {"delete takes the character after the caret", {Fn(KEY_HOME), Fn(KEY_DC)}, "bc", 0, false},
      {"delete at the end beeps", {Fn(KEY_DC)}, "abc", 1, false},
      {"backspace key", {Fn(KEY_BACKSPACE)}, "ab", 0, false},
      {"DEL (127) is backspace", {Ch(127)}, "ab", 0, false},
      {"Ctrl-H is backspace", {Ch(8)}, "ab", 0, false},
      {"backspace at the start beeps", {Fn(KEY_HOME), Ch(127)}, "abc", 1, false},
      {"enter key ends the line; later keys beep", {Fn(KEY_ENTER), x}, "abc", 1, true},
      {"LF ends the line", {Ch(10)}, "abc", 0, true},
      {"CR ends the line", {Ch(13)}, "abc", 0, true},
      {"Tab, Escape, the page and up/down keys, F1 and a C1 code do nothing",
       {Ch(9), Ch(27), Fn(KEY_PPAGE), Fn(KEY_NPAGE), Fn(KEY_UP), Fn(KEY_DOWN), Fn(KEY_F(1)),
        Ch(0x85), x},
       "abcX",
       0,
       false},
      {"a backslash stays 5C", {Ch('\\')}, "abc\\", 0, false},
      {"a kanji is typed as its CP932 pair", {Ch(0x89E3)}, "abc\x89\xf0", 0, false},
      {"half-width katakana is one byte", {Ch(0xFF76)}, "abc\xb6", 0, false},
      {"a circled digit is in CP932", {Ch(0x2460)}, "abc\x87\x40", 0, false},
      {"an emoji is not in CP932 and beeps", {Ch(0x1F600), x}, "abcX", 1, false},
      {"a lone surrogate beeps", {Ch(0xD800)}, "abc", 1, false},
  };
  for (const KeyRow& row : rows) {
    SCOPED_TRACE(row.name);
    ScreenModel screen;
    LineEditor editor(screen);
    for (const char c : std::string("abc")) {
      ASSERT_TRUE(ApplyToEditor(editor, MapKey(Ch(static_cast<unsigned char>(c)))));
    }
    int beeps = 0;
    for (const TerminalKey& key : row.keys) beeps += ApplyToEditor(editor, MapKey(key)) ? 0 : 1;
    EXPECT_EQ(editor.Text(), row.text);
    EXPECT_EQ(beeps, row.beeps);
    EXPECT_EQ(editor.Finished(), row.finished);
  }
}

// Ctrl-C and a new terminal size are the console's to act on, not the editor's.
TEST_F(TerminalParts, CtrlCAndResizeReachTheConsole) {
  EXPECT_EQ(MapKey(Ch(3)).kind, KeyAction::Kind::Interrupt);
  EXPECT_EQ(MapKey(Fn(KEY_RESIZE)).kind, KeyAction::Kind::Resize);
  ScreenModel screen;
  LineEditor editor(screen);
  ASSERT_TRUE(ApplyToEditor(editor, MapKey(Ch('a'))));
  EXPECT_TRUE(ApplyToEditor(editor, MapKey(Ch(3))));
  EXPECT_TRUE(ApplyToEditor(editor, MapKey(Fn(KEY_RESIZE))));
  EXPECT_EQ(editor.Text(), "a");
}

TEST_F(TerminalParts, Utf8EncodingCoversEveryLength) {
  EXPECT_EQ(Utf8Of(0x41), "A");
  EXPECT_EQ(Utf8Of(0xD7), "\xc3\x97");
  EXPECT_EQ(Utf8Of(0x89E3), "\xe8\xa7\xa3");
  EXPECT_EQ(Utf8Of(0x1F600), "\xf0\x9f\x98\x80");
  EXPECT_EQ(Utf8Of(0x110000), "");
}

// Every glyph must start in the column of its first cell and fill exactly its
// cells, or everything after it on the row would be drawn shifted.
TEST_F(TerminalParts, RowGlyphsKeepEveryCellInItsColumn) {
  ScreenModel screen;
  // "A", "解" (two columns), "①" (one column on the terminal), half-width "ｶ", a
  // control byte, then blanks.
  screen.Write("A\x89\xf0\x87\x40\xb6\x01");
  GlyphCache cache;
  const std::vector<Glyph> glyphs = RowGlyphs(screen, 0, cache);
  ASSERT_GE(glyphs.size(), 5u);
  EXPECT_EQ(glyphs[0].text, L"A");
  EXPECT_EQ(glyphs[1].column, 1);
  EXPECT_EQ(glyphs[1].text, L"\u89e3");
  EXPECT_EQ(glyphs[2].column, 3);
  EXPECT_EQ(glyphs[2].text, L"\u2460 ");
  EXPECT_EQ(glyphs[3].column, 5);
  EXPECT_EQ(glyphs[3].text, L"\uff76");
  EXPECT_EQ(glyphs[4].text, L" ");
  int next = 0;
  for (const Glyph& glyph : glyphs) {
    EXPECT_EQ(glyph.column, next);
    EXPECT_EQ(DisplayWidth(glyph.text), glyph.cells);
    next += glyph.cells;
  }
  EXPECT_EQ(next, kColumns);
}

TEST_F(TerminalParts, DoubleByteCharacterTakesTheColourOfItsLeadByte) {
  ScreenModel screen;
  screen.SetColour(6);
  screen.Write("\x89\xf0");
  screen.Put(1, 0, Cell{0xf0, 3});
  GlyphCache cache;
  const std::vector<Glyph> glyphs = RowGlyphs(screen, 0, cache);
  EXPECT_EQ(glyphs[0].colour, 6);
  EXPECT_EQ(glyphs[0].cells, 2);
}

TEST_F(TerminalParts, UndefinedCharacterShowsAsQuestionMarkInItsCells) {
  GlyphCache cache;
  const std::wstring& text = cache.TextOf("\x85\x40", 2);  // a hole in CP932
  EXPECT_EQ(DisplayWidth(text), 2);
  EXPECT_EQ(text[0], L'?');
}

TEST_F(TerminalParts, WrapBreaksByTerminalColumns) {
  // Six double-width characters in lines of five columns: two per line.
  const std::vector<std::wstring> lines = WrapToWidth(L"\u3042\u3044\u3046\u3048\u304a\u304b", 5);
  ASSERT_EQ(lines.size(), 3u);
  for (const std::wstring& line : lines) EXPECT_EQ(DisplayWidth(line), 4);
  EXPECT_EQ(WrapToWidth(L"ab\ncd", 10), (std::vector<std::wstring>{L"ab", L"cd"}));
  // A character wider than the line still gets a line of its own.
  EXPECT_EQ(WrapToWidth(L"\u3042", 1), (std::vector<std::wstring>{L"\u3042"}));
}

struct BoxRow {
  const char* name;
  std::wstring caption;
  std::wstring text;
  MessageIcon icon;
  int max_width;
  std::wstring mark;
  std::size_t lines;
};

TEST_F(TerminalParts, MessageBoxHoldsItsContentsWithinTheScreen) {
  const std::wstring error = L"\u30a8\u30e9\u30fc";
  const std::wstring long_text(60, L'\u3042');  // 120 columns
  const BoxRow rows[] = {
      {"stop, short text", error, L"\u305d\u306e", MessageIcon::Stop, 80, L"\u00d7", 1},
      {"exclamation", error, L"abc", MessageIcon::Exclamation, 80, L"!!", 1},
      {"long text wraps", error, long_text, MessageIcon::Stop, 80, L"\u00d7", 2},
      {"narrow terminal", error, long_text, MessageIcon::Stop, 40, L"\u00d7", 5},
      {"long caption", std::wstring(30, L'c'), L"x", MessageIcon::Stop, 80, L"\u00d7", 1},
  };
  for (const BoxRow& row : rows) {
    SCOPED_TRACE(row.name);
    const MessageBoxLayout box = LayOutMessageBox(row.caption, row.text, row.icon, row.max_width);
    EXPECT_EQ(box.mark, row.mark);
    EXPECT_EQ(box.lines.size(), row.lines);
    EXPECT_LE(box.width, row.max_width);
    EXPECT_GE(box.width, DisplayWidth(row.caption) + 4);
    EXPECT_EQ(box.height, static_cast<int>(row.lines) + 5);
    for (const std::wstring& line : box.lines)
      EXPECT_LT(box.text_column + DisplayWidth(line), box.width);
    EXPECT_GT(box.text_column, box.mark_column + DisplayWidth(box.mark));
    EXPECT_GT(box.button_row, box.text_row + static_cast<int>(row.lines) - 1);
    EXPECT_LT(box.button_row, box.height - 1);
  }
}

}  // namespace
}  // namespace console
