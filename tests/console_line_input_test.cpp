/*
 * Checks how one typed line becomes one value, first as a plain split and then through the
 * question loop on a ScreenModel. SplitTypedLine runs over a table of lines. ReadOneValue is
 * handed a TypedLines object that plays the user by typing into a LineEditor on the same screen.
 * That object notes the cursor before each input, so the tests can compare where typing began,
 * what the cells show and which value came back.
 */
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "console/line_editor.h"
#include "console/line_input.h"
#include "console_screen_text.h"

namespace console {
namespace {

using testing::CellText;
using testing::Sjis;

struct SplitRow {
  const char* name;
  std::string line;
  std::optional<std::string> value;  // nullopt: ask again
};

// An empty string is an accepted value, while nullopt rejects the line. A comma or colon outside
// quotes rejects it, as does text after a closing quote, though blanks there are dropped. The
// full-width colon is the bytes 81 46 in Shift-JIS, so it holds no ASCII colon.
TEST(SplitTypedLine, GivesTheOneValueOrAsksAgain) {
  const SplitRow rows[] = {
      {"empty line", "", ""},
      {"blanks only", "   ", ""},
      {"plain name", "model.spf", "model.spf"},
      {"leading and trailing blanks go", "  model.spf  ", "model.spf"},
      {"inner blanks stay", "my model.spf", "my model.spf"},
      {"drive letter without quotes", "C:\\data.spf", std::nullopt},
      {"drive letter in quotes", "\"C:\\data.spf\"", "C:\\data.spf"},
      {"comma as the last character", "model.spf,", std::nullopt},
      {"comma first", ",model.spf", std::nullopt},
      {"two values", "a,b", std::nullopt},
      {"colon as the last character", "model:", std::nullopt},
      {"comma and colon inside quotes", "  \"a,b:c\"", "a,b:c"},
      {"blanks inside quotes stay", "\" a b \"", " a b "},
      {"blanks after the closing quote", "\"a\"   ", "a"},
      {"text after the closing quote", "\"a\"b", std::nullopt},
      {"comma after the closing quote", "\"a\",", std::nullopt},
      {"quote never closed runs to the end", "\"a,b ", "a,b "},
      {"empty quotes", "\"\"", ""},
      {"quote inside an unquoted value", "a\"b", "a\"b"},
      {"double-byte name", Sjis("解析.spf"), Sjis("解析.spf")},
      {"trail byte 5C", "\x83\x5c.spf", "\x83\x5c.spf"},
      {"full-width colon is no colon", Sjis("ａ：ｂ"), Sjis("ａ：ｂ")},
  };
  for (const SplitRow& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(SplitTypedLine(row.line), row.value);
  }
}

// Types each queued line into a LineEditor on the screen, as a user would, and
// presses Enter; records where each input began.
class TypedLines {
 public:
  TypedLines(ScreenModel& screen, std::deque<std::string> lines)
      : screen_(screen), lines_(std::move(lines)) {}

  // The queue must hold a line for each time the reader asks, since front() on an empty deque is
  // undefined.
  std::string operator()() {
    starts_.push_back({screen_.CursorColumn(), screen_.CursorRow()});
    LineEditor editor(screen_);
    for (const char c : lines_.front()) EXPECT_TRUE(editor.Type(std::string(1, c)));
    lines_.pop_front();
    editor.Press(EditKey::Enter);
    return editor.Text();
  }

  struct Start {
    int column, row;
  };
  std::vector<Start> starts_;

 private:
  ScreenModel& screen_;
  std::deque<std::string> lines_;
};

const std::string kPrompt = Sjis("データファイルを入力して下さい(拡張子共)：");

TEST(ReadOneValue, PromptGeometry) {
  ScreenModel screen;
  screen.Locate(10, 10);
  screen.Write(kPrompt);
  EXPECT_EQ(screen.CursorColumn(), 52) << "the prompt ends at column 51";
  TypedLines typed(screen, {"model.spf"});
  // std::ref lets the reader call this very object; a copy would collect starts_ out of the test's
  // sight.
  EXPECT_EQ(ReadOneValue(screen, std::ref(typed)), "model.spf");
  EXPECT_EQ(CellText(screen, 52, 10, 2), "? ");
  ASSERT_EQ(typed.starts_.size(), 1u);
  // The 42 cells of the prompt fill columns 10 to 51 and "? " takes 52 and 53, so typing begins at
  // 54.
  EXPECT_EQ(typed.starts_[0].column, 54);
  EXPECT_EQ(typed.starts_[0].row, 10);
  EXPECT_EQ(CellText(screen, 54, 10, 9), "model.spf");
  EXPECT_EQ(screen.CursorColumn(), 0);
  EXPECT_EQ(screen.CursorRow(), 11);
}

TEST(ReadOneValue, AsksAgainOnTheSameRowAfterABadLine) {
  ScreenModel screen;
  screen.Locate(10, 10);
  screen.Write(kPrompt);
  TypedLines typed(screen, {"C:\\data.spf", "a,b", "\"C:\\data.spf\""});
  EXPECT_EQ(ReadOneValue(screen, std::ref(typed)), "C:\\data.spf");
  const std::string again = std::string(kRetryText) + "? ";
  EXPECT_EQ(CellText(screen, 52, 10, 13), "? C:\\data.spf");
  EXPECT_EQ(CellText(screen, 0, 11, 30), again + "a,b ");
  EXPECT_EQ(CellText(screen, 0, 12, 40), again + "\"C:\\data.spf\" ");
  ASSERT_EQ(typed.starts_.size(), 3u);
  // The retry text is 12 double-byte characters, or 24 cells, and "? " adds 2.
  EXPECT_EQ(typed.starts_[1].column, 26);
  EXPECT_EQ(typed.starts_[1].row, 11);
  EXPECT_EQ(typed.starts_[2].row, 12);
  EXPECT_EQ(screen.CursorRow(), 13);
}

// A single start shows that an empty line is taken as an answer and not asked again.
TEST(ReadOneValue, EnterAloneGivesTheEmptyText) {
  ScreenModel screen;
  TypedLines typed(screen, {""});
  EXPECT_EQ(ReadOneValue(screen, std::ref(typed)), "");
  EXPECT_EQ(typed.starts_.size(), 1u);
}

TEST(ReadOneValue, RetryTextIsTheSystemsOwn) {
  EXPECT_EQ(std::string(kRetryText), Sjis("もう一度入力してください"));
}

}  // namespace
}  // namespace console
