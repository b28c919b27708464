/*
 * Drives a StreamConsole through ordinary C streams and compares its output with the exact text
 * expected, some tests also checking the screen model behind it. Input is queued in a pipe before
 * the console exists, and output collects in a temporary file that can be read back at any moment.
 * Text goes in as Shift-JIS and comes out as UTF-8. The signal test builds its own streams because
 * it needs a pipe that stays open.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include "common/error_number.h"
#include "console/stream/stream_console.h"
#include "console_screen_text.h"
#include "support/raised.h"

namespace console {
namespace {

using testing::CellText;
using testing::Sjis;

// A StreamConsole reading `input` from a pipe and writing to a temporary file.
class StreamFixture : public ::testing::Test {
 protected:
  // The whole input is written before anything reads it, so it has to fit in the pipe's buffer or
  // write would block forever. Closing the write end is what lets a test reach the end of input.
  void Open(const std::string& input) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    ASSERT_EQ(write(fds[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
    close(fds[1]);
    in_ = fdopen(fds[0], "r");
    out_ = std::tmpfile();
    ASSERT_NE(in_, nullptr);
    ASSERT_NE(out_, nullptr);
    console_ = std::make_unique<StreamConsole>(in_, out_);
  }

  // The console goes first because it was built on both streams. The null checks cover a test
  // whose Open stopped at a failed assertion.
  void TearDown() override {
    console_.reset();
    if (in_) std::fclose(in_);
    if (out_) std::fclose(out_);
  }

  // Everything written to the output so far.
  std::string Output() {
    // Flushing and taking the position gives the length, since output is only appended. The final
    // seek puts the position back at the end, and C also requires such a call between reading a
    // stream and writing to it again.
    std::fflush(out_);
    const long end = std::ftell(out_);
    std::string text(static_cast<std::size_t>(end), '\0');
    std::rewind(out_);
    EXPECT_EQ(std::fread(text.data(), 1, text.size(), out_), text.size());
    std::fseek(out_, 0, SEEK_END);
    return text;
  }

  // Valid only after Open has succeeded; before that the pointer is null.
  StreamConsole& Console() { return *console_; }

 private:
  std::FILE* in_ = nullptr;
  std::FILE* out_ = nullptr;
  std::unique_ptr<StreamConsole> console_;
};

const std::string kTitle = Sjis("有限要素法による骨組構造の解析");
const std::string kKind = Sjis("３：立体ラーメン");
const std::string kPrompt = Sjis("データファイルを入力して下さい(拡張子共)：");

TEST_F(StreamFixture, TitleAndPromptAsUtf8Lines) {
  Open("model.spf\n");
  Console().Locate(6, 2);
  Console().SetColour(6);
  Console().WriteText(kTitle, true);
  Console().Locate(6, 4);
  Console().SetColour(3);
  Console().WriteText(kKind, true);
  Console().Locate(10, 10);
  Console().SetColour(5);
  Console().WriteText(kPrompt, false);
  Console().SetColour(7);
  EXPECT_EQ(Console().ReadLine(), "model.spf");
  Console().CloseConsole();
  // One line end for each move to another row, however many rows it skips.
  EXPECT_EQ(Output(),
            "\n有限要素法による骨組構造の解析\n\n３：立体ラーメン\n\n"
            "データファイルを入力して下さい(拡張子共)：? model.spf\n");
  // The prompt is 20 double-byte characters and 2 single bytes, 42 cells, so from column 10 it
  // ends at 51 and the echo starts at 52.
  EXPECT_EQ(CellText(Console().Screen(), 52, 10, 11), "? model.spf");
  EXPECT_EQ(Console().Screen().CursorRow(), 11);
}

TEST_F(StreamFixture, BadLineIsAskedAgain) {
  Open("C:\\data.spf\n\"C:\\data.spf\"\n");
  EXPECT_EQ(Console().ReadLine(), "C:\\data.spf");
  // Unquoted, the ":" keeps the first line from being a single value; in quotes the same path is
  // accepted. Both attempts stay in the output.
  EXPECT_EQ(Output(), "? C:\\data.spf\nもう一度入力してください? \"C:\\data.spf\"\n");
}

struct LineRow {
  const char* name;
  std::string input;
  std::string value;
};

// The limit counts Shift-JIS bytes after conversion: behind 254 letters a double-byte character
// would need byte 256 and is dropped whole, while the "b" after it still fits as byte 255.
TEST_F(StreamFixture, InputLinesBecomeShiftJis) {
  const LineRow rows[] = {
      {"CR LF line end", "abc\r\n", "abc"},
      {"last line without a line end", "abc", "abc"},
      {"empty line", "\n", ""},
      {"UTF-8 is converted", "解析.spf\n", Sjis("解析.spf")},
      {"Shift-JIS is taken as it is", "\x89\xf0\x90\xcd.spf\n", "\x89\xf0\x90\xcd.spf"},
      {"UTF-8 that CP932 cannot hold is taken as it is", "\xe2\x82\xac\n", "\xe2\x82\xac"},
      {"refused control bytes are dropped", "a\tb\n", "ab"},
      {"over 255 bytes is cut", std::string(300, 'a') + "\n", std::string(255, 'a')},
      {"a double-byte past 254 bytes is refused", std::string(254, 'a') + "解b\n",
       std::string(254, 'a') + "b"},
      {"a very long UTF-8 line", std::string(2000, 'a') + "解\n", std::string(255, 'a')},
      {"refused keys do not count, however many", std::string(1100, '\t') + "model.spf\n",
       "model.spf"},
      {"Escapes and Tabs mixed, then a UTF-8 name", std::string(1500, '\x1b') + "\t解析.spf\n",
       Sjis("解析.spf")},
      {"refused Shift-JIS bytes do not count either", std::string(2000, '\xff') + "a.spf\n",
       "a.spf"},
      {"a byte far along decides the encoding", "\xe8\xa7\xa3" + std::string(1100, '\t') + "\xff\n",
       "\xe8\xa7\xa3"},
      {"a UTF-8 sequence cut by the line end is Shift-JIS", "a\xe8\xa7\n", "a\xe8\xa7"},
  };
  for (const LineRow& row : rows) {
    SCOPED_TRACE(row.name);
    Open(row.input);
    EXPECT_EQ(Console().ReadLine(), row.value);
  }
}

// Row 23 is the last one: of its 80 cells "? " takes two, leaving 78 for input, which is cut there
// instead of scrolling.
TEST_F(StreamFixture, InputIsCutAtTheCellsLeft) {
  Open(std::string(100, 'a') + "\n");
  Console().Locate(0, 23);
  EXPECT_EQ(Console().ReadLine(), std::string(78, 'a'));
  EXPECT_EQ(Output(), "\n? " + std::string(78, 'a') + "\n");
}

// A missing closing quote is accepted, and the comma then belongs to the value.
TEST_F(StreamFixture, EndOfInputEndsTheRun) {
  Open("\"a,b\n");
  EXPECT_EQ(Console().ReadLine(), "a,b");
  EXPECT_THROW(Console().ReadLine(), common::EndOfRun);
  EXPECT_EQ(Output(), "? \"a,b\n? \n");
}

TEST_F(StreamFixture, MessageBoxIsOneLine) {
  Open("");
  Console().WriteText("abc", false);
  Console().ShowMessage(Sjis("エラー"), Sjis("解けません"), MessageIcon::Stop);
  Console().ShowMessage(Sjis("エラー"), Sjis("そのファイルは存在しません。"),
                        MessageIcon::Exclamation);
  EXPECT_EQ(Output(), "abc\nエラー: 解けません\nエラー: そのファイルは存在しません。\n");
}

// Moving within a row writes nothing, not even blanks for the gap. Twelve letters from column 70
// wrap after ten. The split character waits for its second byte and, not fitting in column 79,
// starts the next row.
TEST_F(StreamFixture, RowChangesBecomeLineEnds) {
  Open("");
  Console().WriteText("ab", false);
  Console().Locate(5, 0);
  Console().WriteText("c", false);
  Console().Locate(70, 1);
  Console().WriteText(std::string(12, 'x'), false);
  Console().Locate(79, 2);
  Console().WriteText("\x89", false);
  Console().WriteText("\xf0", false);
  Console().CloseConsole();
  EXPECT_EQ(Output(), "abc\n" + std::string(10, 'x') + "\nxx\n解\n");
}

// The cursor stays on row 23 throughout, so its row number alone would not reveal these line ends:
// one scroll comes from the wrap after 80 letters, the other from the requested line end.
TEST_F(StreamFixture, ScrollingIsALineEnd) {
  Open("");
  Console().Locate(0, 23);
  Console().WriteText(std::string(85, 'x'), true);
  Console().WriteText("y", false);
  Console().CloseConsole();
  EXPECT_EQ(Output(), "\n" + std::string(80, 'x') + "\nxxxxx\ny\n");
  EXPECT_EQ(Console().Screen().Scrolls(), 2u);
}

TEST_F(StreamFixture, RangeErrorsWriteNothing) {
  Open("");
  Console().WriteText("a", false);
  EXPECT_EQ(support::Raised([&] { Console().Locate(0, 24); }),
            common::ErrorNumber::InvalidArgument);
  EXPECT_EQ(support::Raised([&] { Console().SetColour(16); }),
            common::ErrorNumber::InvalidArgument);
  EXPECT_EQ(Output(), "a");
}

// 0x89 opens a double-byte character, and at the close no second byte can follow.
TEST_F(StreamFixture, LoneLeadByteAtTheCloseIsMarked) {
  Open("");
  Console().WriteText("a\x89", false);
  Console().CloseConsole();
  EXPECT_EQ(Output(), "a?\n");
}

// Waits until thread `id` of this process waits in poll (the kernel's record of
// the call it is blocked in), that is: until the console's ReadLine is under way.
void WaitUntilPolling(pid_t id) {
  const std::string where = "/proc/self/task/" + std::to_string(id) + "/syscall";
  for (;;) {
    std::ifstream call(where);
    // While the thread is running the file holds a word instead of a number; extraction then
    // fails, leaving a value that matches neither call, and the loop tries again.
    long number = -1;
    call >> number;
    if (number == 7 || number == 271) return;  // poll, ppoll (x86-64)
    std::this_thread::yield();
  }
}

// SIGINT, SIGTERM and SIGHUP end the run instead of killing the process: seen at
// the next message check of the analysis, and by a ReadLine that waits on an input
// that stays open and silent, whether the signal came just before the wait or
// while it was under way.
TEST(StreamConsoleSignals, EndTheRunAtAMessageCheckAndInAWaitingRead) {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    std::signal(signal, SIG_DFL);  // a test runner may have started us with it ignored
    // The write end stays open until all three cases are done. Closed earlier, it would give
    // ReadLine an end of input, which raises EndOfRun too, and the test would pass without any
    // signal.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    std::FILE* in = fdopen(fds[0], "r");
    std::FILE* out = std::tmpfile();
    {
      StreamConsole console(in, out);
      // Raised only once the console exists: under the default action set above, the signal would
      // kill the test process.
      std::raise(signal);
      EXPECT_THROW(console.CheckMessages(), common::EndOfRun);
    }
    {
      StreamConsole console(in, out);
      std::raise(signal);
      EXPECT_THROW(console.ReadLine(), common::EndOfRun);
    }
    {
      StreamConsole console(in, out);
      // gettid() is evaluated in the capture, on the thread that will read. raise() signals the
      // calling thread, so here the signal is delivered to the helper, not to the thread blocked
      // in ReadLine.
      std::thread later([signal, reader = gettid()] {
        WaitUntilPolling(reader);
        std::raise(signal);
      });
      EXPECT_THROW(console.ReadLine(), common::EndOfRun);
      later.join();
    }
    close(fds[1]);
    std::fclose(in);
    std::fclose(out);
  }
}

}  // namespace
}  // namespace console
