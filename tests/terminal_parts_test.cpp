// The pieces of the terminal console that need no terminal: the meaning of each
// key, the terminal text of the screen cells, and the layout of a message box.

#include <curses.h>
#include <gtest/gtest.h>

#include <clocale>
#include <string>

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

struct KeyRow {
  const char* name;
  TerminalKey key;
  KeyAction::Kind kind;
  EditKey edit;
  std::string bytes;
};

TEST_F(TerminalParts, KeysMapToEditorActions) {
  using K = KeyAction::Kind;
  const KeyRow rows[] = {
      {"left", {true, KEY_LEFT}, K::Edit, EditKey::Left, ""},
      {"right", {true, KEY_RIGHT}, K::Edit, EditKey::Right, ""},
      {"home", {true, KEY_HOME}, K::Edit, EditKey::Home, ""},
      {"end", {true, KEY_END}, K::Edit, EditKey::End, ""},
      {"insert", {true, KEY_IC}, K::Edit, EditKey::Insert, ""},
      {"delete", {true, KEY_DC}, K::Edit, EditKey::Delete, ""},
      {"backspace key", {true, KEY_BACKSPACE}, K::Edit, EditKey::Backspace, ""},
      {"backspace 127", {false, 127}, K::Edit, EditKey::Backspace, ""},
      {"backspace ctrl-h", {false, 8}, K::Edit, EditKey::Backspace, ""},
      {"enter key", {true, KEY_ENTER}, K::Edit, EditKey::Enter, ""},
      {"enter lf", {false, 10}, K::Edit, EditKey::Enter, ""},
      {"enter cr", {false, 13}, K::Edit, EditKey::Enter, ""},
      {"tab", {false, 9}, K::Ignore, EditKey::Ignored, ""},
      {"escape", {false, 27}, K::Ignore, EditKey::Ignored, ""},
      {"page up", {true, KEY_PPAGE}, K::Ignore, EditKey::Ignored, ""},
      {"page down", {true, KEY_NPAGE}, K::Ignore, EditKey::Ignored, ""},
      {"up", {true, KEY_UP}, K::Ignore, EditKey::Ignored, ""},
      {"down", {true, KEY_DOWN}, K::Ignore, EditKey::Ignored, ""},
      {"f1", {true, static_cast<std::uint32_t>(KEY_F(1))}, K::Ignore, EditKey::Ignored, ""},
      {"c1 control", {false, 0x85}, K::Ignore, EditKey::Ignored, ""},
      {"ctrl-c", {false, 3}, K::Interrupt, EditKey::Ignored, ""},
      {"resize", {true, KEY_RESIZE}, K::Resize, EditKey::Ignored, ""},
      {"ascii", {false, 'a'}, K::Type, EditKey::Ignored, "a"},
      {"backslash stays 5C", {false, '\\'}, K::Type, EditKey::Ignored, "\\"},
      {"kanji", {false, 0x89E3}, K::Type, EditKey::Ignored, "\x89\xf0"},
      {"half-width katakana", {false, 0xFF76}, K::Type, EditKey::Ignored, "\xb6"},
      {"circled digit", {false, 0x2460}, K::Type, EditKey::Ignored, "\x87\x40"},
      {"emoji outside cp932", {false, 0x1F600}, K::Refuse, EditKey::Ignored, ""},
      {"surrogate", {false, 0xD800}, K::Refuse, EditKey::Ignored, ""},
  };
  for (const KeyRow& row : rows) {
    SCOPED_TRACE(row.name);
    const KeyAction action = MapKey(row.key);
    EXPECT_EQ(action.kind, row.kind);
    EXPECT_EQ(action.edit, row.edit);
    EXPECT_EQ(action.bytes, row.bytes);
  }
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
