// Channels on real files in a temporary folder: opening, closing, writing,
// reading back, and the file errors.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "common/error_number.h"
#include "support/file_bytes.h"
#include "support/raised.h"
#include "support/resident_bytes.h"
#include "textio/file_system.h"
#include "textio/input_file.h"
#include "textio/text_file.h"
#include "textio/text_file_channel.h"

namespace {

namespace fs = std::filesystem;
using common::ErrorNumber;
using support::FileBytes;
using support::Raised;
using textio::TextFileTable;

// Binary mode keeps CR, LF, 00 and 1A as given. An existing file is emptied and rewritten in
// place, and the temporary stream closes at the end of the statement, so the bytes are in the file
// on return.
void Put(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Each test gets its own new folder, so a name used in one test can't collide with another's. Name
// is public because the ErrorsByNumber actions call it through a ChannelTest reference, where a
// derived test class has no access to protected members.
class ChannelTest : public ::testing::Test {
 public:
  // The typed name of a file in the temporary folder.
  std::string Name(const std::string& leaf) const { return (dir_ / leaf).string(); }

 protected:
  void SetUp() override {
    // mkdtemp overwrites the six X's in place, so this must be a writable array, not a pointer to
    // a literal.
    char pattern[] = "/tmp/textfile-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  // remove_all deletes a symbolic link itself and doesn't follow it, so links made by a test are
  // removed as links.
  void TearDown() override { fs::remove_all(dir_); }

  fs::path dir_;
};

TEST_F(ChannelTest, WrittenFileEndsWithLineEndAndClosingByte) {
  {
    TextFileTable files;
    files.OpenOutput(2, Name("out.txt"));
    files.WriteText(2, "SPF", true);
    // With false the line stays open: "a", "," and "b" are three separate writes that form the one
    // line "a,b", which the last write ends with CR LF.
    files.WriteText(2, "a", false);
    files.WriteText(2, ",", false);
    files.WriteText(2, "b", true);
    EXPECT_TRUE(files.IsOpen(2));
    files.Close({2});
    EXPECT_FALSE(files.IsOpen(2));
  }
  // The 1A is added by the close, after the last line end; no write here supplies it.
  EXPECT_EQ(FileBytes(dir_ / "out.txt"), "SPF\r\na,b\r\n\x1a");

  TextFileTable files;
  files.OpenInput(1, Name("out.txt"));
  // A comma and a line end both finish a field, so the two lines give three fields. The 1A counts
  // as the end of the data: the fourth read raises an error instead of returning it as text.
  EXPECT_EQ(files.ReadText(1), "SPF");
  EXPECT_EQ(files.ReadText(1), "a");
  EXPECT_EQ(files.ReadText(1), "b");
  EXPECT_EQ(Raised([&] { files.ReadText(1); }), ErrorNumber::ReadPastEnd);
  EXPECT_TRUE(files.IsOpen(1)) << "an error closes no channel";
}

TEST_F(ChannelTest, SinglesWrittenWithCommaReadBack) {
  TextFileTable files;
  files.OpenOutput(3, Name("singles.txt"));
  files.WriteNumber(3, 1.0f, false);
  files.WriteText(3, ",", false);
  files.WriteNumber(3, 2.0f, true);
  files.WriteText(3, "next", true);
  files.Close({3});
  // A number is written with a blank in the sign's place and another after it, so 1 becomes " 1 "
  // and the line is " 1 , 2 ". The reads below must drop those blanks.
  EXPECT_EQ(FileBytes(dir_ / "singles.txt"), " 1 , 2 \r\nnext\r\n\x1a");
  files.OpenInput(3, Name("singles.txt"));
  EXPECT_EQ(files.ReadSingle(3), 1.0f);
  EXPECT_EQ(files.ReadSingle(3), 2.0f);
  EXPECT_EQ(files.ReadText(3), "next");
}

TEST_F(ChannelTest, TwelveDoublesOnOneLineReadBackInOrder) {
  const std::vector<double> values = {1.0,      -2.5,   0.0,   1234.5, 0.001, 1e20,
                                      -3.75e-7, 12.125, -1e-5, 7.0,    0.5,   99999.0};
  TextFileTable files;
  files.OpenOutput(5, Name("row.txt"));
  for (std::size_t i = 0; i < values.size(); ++i) {
    files.WriteNumber(5, values[i], false);
    // Commas go only between the values. One after the twelfth would leave an empty field ahead of
    // the line end.
    if (i + 1 < values.size()) files.WriteText(5, ",", false);
  }
  // Empty text with true writes just the CR LF, which ends the row before 42 goes on its own line.
  files.WriteText(5, "", true);
  files.WriteNumber(5, 42.0, true);
  files.Close({5});
  files.OpenInput(5, Name("row.txt"));
  for (std::size_t i = 0; i < values.size(); ++i) {
    SCOPED_TRACE(i);
    // The comparison is exact, so the printed form of each of these doubles must carry enough
    // digits to give the same value back.
    EXPECT_EQ(files.ReadDouble(5), values[i]);
  }
  EXPECT_EQ(files.ReadDouble(5), 42.0) << "the next read starts on the following line";
  EXPECT_EQ(Raised([&] { files.ReadDouble(5); }), ErrorNumber::ReadPastEnd);
}

// A pattern's tab is counted from the start of the line: after "abc" the tab
// fills columns 3..7, on a new line it fills 0..7.
TEST_F(ChannelTest, PatternTabCountsFromLineStart) {
  const textio::NumberPattern pattern("\t#");
  TextFileTable files;
  files.OpenOutput(4, Name("tab.txt"));
  files.WriteText(4, "abc", false);
  files.WritePattern(4, pattern, 5.0, true);
  files.WritePattern(4, pattern, 6.0f, true);
  files.Close({4});
  // After "abc" the tab adds 8 - 3 = 5 blanks before the 5. The CR LF sets the column back to 0,
  // so the second tab adds 8 before the 6.
  EXPECT_EQ(FileBytes(dir_ / "tab.txt"), "abc     5\r\n        6\r\n\x1a");
}

// Output is buffered, but everything reaches the file in order, also when the
// table is destroyed without a close and after an unrelated error.
TEST_F(ChannelTest, BufferedOutputKeepsOrderAndSurvivesErrors) {
  std::string expected;
  {
    // The inner scope destroys the table with both channels still open; the checks after it depend
    // on the destructor writing out the buffers and the closing 1A.
    TextFileTable files;
    files.OpenOutput(2, Name("big.txt"));
    files.OpenOutput(3, Name("small.txt"));
    for (int i = 0; i < 30000; ++i) {
      // Six items (i = 1, 5001, ... 25001) carry 70,000 extra bytes, so very long writes fall
      // between short ones and must not overtake text that is still buffered.
      const std::string item = std::to_string(i) + (i % 5000 == 1 ? std::string(70000, 'x') : "");
      files.WriteText(2, item, i % 10 == 9);
      // Every tenth item ends a line. The last one, 29999, does too, so the expected text already
      // finishes with CR LF before the 1A.
      expected += item + (i % 10 == 9 ? "\r\n" : "");
      if (i == 100) files.WriteText(3, "kept", true);
    }
    // Raised while output may still be waiting in the buffers: the failed call must not cost the
    // other channels their text.
    EXPECT_EQ(Raised([&] { files.WriteText(0, "x", false); }), ErrorNumber::BadChannelNumber);
  }
  EXPECT_EQ(FileBytes(dir_ / "big.txt"), expected + "\x1a");
  EXPECT_EQ(FileBytes(dir_ / "small.txt"), "kept\r\n\x1a");
}

// Every way the program writes a number into a file shows -0 as 0: the print
// form of either precision and a pattern, through the channel.
TEST_F(ChannelTest, NegativeZeroIsWrittenAsZero) {
  {
    TextFileTable files;
    files.OpenOutput(2, Name("zero.txt"));
    files.WriteNumber(2, -0.0f, false);
    files.WriteText(2, ",", false);
    files.WriteNumber(2, -0.0, true);
    // The argument's type picks the exponent letter: a double prints with D and a float with E.
    // Both patterns have two places before the point, and the first stays blank because a zero
    // shows no minus sign.
    files.WritePattern(2, textio::NumberPattern("##.####^^^^"), -0.0, false);
    files.WritePattern(2, textio::NumberPattern("##.##^^^^"), -0.0f, true);
    files.CloseAll();
  }
  EXPECT_EQ(FileBytes(dir_ / "zero.txt"), " 0 , 0 \r\n 0.0000D+00 0.00E+00\r\n\x1a");
}

// A block goes after what was written before it, however its parts were
// ordered; ending it after fewer bytes cuts the rest off, and later text and the
// closing 1A follow the complete part.
TEST_F(ChannelTest, BlockWrittenAtOffsetsFollowsEarlierText) {
  struct Row {
    const char* name;
    // The number of bytes, counted from the start of the block, that EndBlock keeps.
    std::uint64_t complete;
    const char* bytes;
  };
  // "first" with its line end is 7 bytes and "second" with its own is 8, so 15 keeps the whole
  // block, 7 cuts exactly between the lines and 0 drops both.
  const Row rows[] = {
      {"whole block", 15, "head\r\nfirst\r\nsecond\r\ntail\r\n\x1a"},
      {"first line only", 7, "head\r\nfirst\r\ntail\r\n\x1a"},
      {"nothing of it", 0, "head\r\ntail\r\n\x1a"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Each row needs its own file name, because OpenOutput refuses a file that already exists.
    const std::string name = Name(std::string("block-") + std::to_string(row.complete));
    {
      TextFileTable files;
      files.OpenOutput(2, name);
      files.WriteText(2, "head", true);  // still buffered when the block begins
      // The 6 bytes of "head" and its line end must come ahead of the block, so block offset 0 is
      // file offset 6.
      const textio::OutputBlock block = files.BeginBlock(2);
      // Starting from -1 shows that a successful write sets the error to 0 rather than leaving it
      // alone.
      int error = -1;
      // The second line is written first, at file offset 6 + 7 = 13; the 7 bytes before it are
      // filled by the next call. Offsets count from the block's start, not the file's.
      EXPECT_EQ(block.TryWriteAt(7, "second\r\n", error), 8u);
      EXPECT_EQ(error, 0);
      EXPECT_EQ(block.TryWriteAt(0, "first\r\n", error), 7u);
      // The last argument is the errno of a failed block write; 0 means there was none. With 7
      // complete bytes the file is cut to 13, and "tail" goes on from there.
      files.EndBlock(2, block, row.complete, 0);
      files.WriteText(2, "tail", true);
      files.CloseAll();
    }
    EXPECT_EQ(FileBytes(name), row.bytes);
  }
}

TEST_F(ChannelTest, BlockErrorsByNumber) {
  Put(dir_ / "in.txt", "x");
  TextFileTable files;
  files.OpenInput(1, Name("in.txt"));
  files.OpenOutput(2, Name("out.txt"));
  EXPECT_EQ(Raised([&] { files.BeginBlock(0); }), ErrorNumber::BadChannelNumber);
  EXPECT_EQ(Raised([&] { files.BeginBlock(3); }), ErrorNumber::ChannelNotOpen);
  EXPECT_EQ(Raised([&] { files.BeginBlock(1); }), ErrorNumber::BadFileMode);
  files.WriteText(2, "kept", true);
  const textio::OutputBlock block = files.BeginBlock(2);
  // The caller hands over the errno it met, and EndBlock raises the matching error. The block is
  // still ended: the close below can add the 1A straight after "kept".
  EXPECT_EQ(Raised([&] { files.EndBlock(2, block, 0, ENOSPC); }), ErrorNumber::DiskFull);
  files.CloseAll();
  EXPECT_EQ(FileBytes(dir_ / "out.txt"), "kept\r\n\x1a");
}

TEST_F(ChannelTest, InputSeesWhatAnotherChannelHasWritten) {
  TextFileTable files;
  files.OpenOutput(2, Name("work.txt"));
  files.WriteText(2, "1,2", true);
  // Channel 2 is still open and was never flushed by the test, so opening the file for input has
  // to bring its buffered text to disk first.
  files.OpenInput(3, Name("work.txt"));
  EXPECT_EQ(files.ReadSingle(3), 1.0f);
  EXPECT_EQ(files.ReadSingle(3), 2.0f);
}

TEST_F(ChannelTest, InputSizeIsTakenAtOpen) {
  Put(dir_ / "grow.txt", "1,");
  TextFileTable files;
  files.OpenInput(1, Name("grow.txt"));
  // Rewrites the same file from 2 bytes to 5 while it is open. The reader keeps to the 2 bytes it
  // found at open, so the field after the comma doesn't exist for it and the second read fails.
  Put(dir_ / "grow.txt", "1,2,3");
  EXPECT_EQ(files.ReadSingle(1), 1.0f);
  EXPECT_EQ(Raised([&] { files.ReadSingle(1); }), ErrorNumber::ReadPastEnd);
}

// A file is read one block at a time: fields, line ends, blanks and the final 1A
// that straddle a block boundary read as they would anywhere else. Each row puts
// `zeros` bytes 00 (which the reader drops) ahead of its text, so that the text
// starts just before a boundary.
TEST_F(ChannelTest, FieldsAcrossBlockBoundaries) {
  // Taken from the reader itself, so the rows still straddle a boundary if the block size changes.
  constexpr std::size_t kBlock = textio::InputFile::kBlockBytes;
  struct Row {
    const char* name;
    std::size_t zeros;
    std::string text;
    std::vector<float> numbers;  // read one after another; then the next read is 54
  };
  // With kBlock - 2 zeros, two bytes of text fit in the first block: "12" is split from ".5", and
  // "3" with its CR from the LF. With kBlock - 3, the 5 and two of its six blanks come before the
  // boundary, and "9" with its line end fills the block so that the 1A opens the next.
  const Row rows[] = {
      {"a number split by the boundary", kBlock - 2, "12.5,7\r\n", {12.5f, 7}},
      {"CR before the boundary, LF after it", kBlock - 2, "3\r\n4\r\n", {3, 4}},
      {"blanks after a number run over the boundary", kBlock - 3, "5      ,6", {5, 6}},
      {"the final 1A is the first byte of a block", kBlock - 3, "9\r\n\x1a", {9}},
      {"more than three blocks of 00 before the field", 3 * kBlock + 5, "8", {8}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The string is built from a count, so its 00 bytes are part of its length and reach the file.
    Put(dir_ / "in.txt", std::string(row.zeros, '\0') + row.text);
    TextFileTable files;
    files.OpenInput(1, Name("in.txt"));
    for (const float number : row.numbers) EXPECT_EQ(files.ReadSingle(1), number);
    EXPECT_EQ(Raised([&] { files.ReadSingle(1); }), ErrorNumber::ReadPastEnd);
  }

  // A quoted field across the boundary, and a field over 32,767 bytes that starts
  // just before it: 15 leaves the position at the field's start, so it stays 15.
  Put(dir_ / "quoted.txt",
      std::string(kBlock - 3, '\0') + "\"a,b\"," + std::string(textio::kMaxFieldBytes + 1, 'x'));
  TextFileTable files;
  files.OpenInput(1, Name("quoted.txt"));
  // The boundary falls after the quote, the a and the comma. The comma inside the quotes must
  // still count as text once the next block is loaded, and the quotes are not part of the result.
  EXPECT_EQ(files.ReadText(1), "a,b");
  EXPECT_EQ(Raised([&] { files.ReadText(1); }), ErrorNumber::FieldTooLong);
  EXPECT_EQ(Raised([&] { files.ReadText(1); }), ErrorNumber::FieldTooLong);
}

// Whatever the file's size, only the block being read is held: a model whose
// first fields are followed by 2 GiB (a sparse tail, which costs no disk) is
// opened and read in a few pages.
TEST_F(ChannelTest, LargeFileIsReadInBoundedMemory) {
  const fs::path path = dir_ / "large.spf";
  Put(path, "SPF\r\nlabel,4\r\n");
  // 2 GiB is 2,147,483,648 bytes, one more than a signed 32-bit integer holds. The shift is done
  // in uintmax_t for the same reason.
  fs::resize_file(path, std::uintmax_t{2} << 30);
  // Measured before the table exists, so that the reader's own buffer counts towards the growth.
  const std::uint64_t before = support::ResidentBytes();
  TextFileTable files;
  files.OpenInput(1, Name("large.spf"));
  EXPECT_EQ(files.ReadText(1), "SPF");
  EXPECT_EQ(files.ReadText(1), "label");
  EXPECT_EQ(files.ReadSingle(1), 4.0f);
  // The limit is 16 MiB: ample for a block and some pages, but far below what holding the file
  // would take.
  EXPECT_LT(support::ResidentBytes() - before, std::uint64_t{16} << 20);
}

TEST_F(ChannelTest, CloseRulesAndReopening) {
  Put(dir_ / "in.txt", "x");
  TextFileTable files;
  files.OpenInput(1, Name("in.txt"));
  files.OpenOutput(255, Name("a.txt"));
  files.Close({7});  // not open: left alone
  // Channel 1 comes first in the list and is valid, yet it stays open: the numbers are checked
  // before the first channel is closed.
  EXPECT_EQ(Raised([&] { files.Close({1, 256}); }), ErrorNumber::BadChannelNumber);
  EXPECT_TRUE(files.IsOpen(1)) << "a bad number in the list closes nothing";
  // An empty list closes the open channels, here 1 and 255.
  files.Close({});
  EXPECT_FALSE(files.IsOpen(1));
  EXPECT_FALSE(files.IsOpen(255));
  // An output file that was never written to still gets its closing byte.
  EXPECT_EQ(FileBytes(dir_ / "a.txt"), "\x1a");
  EXPECT_EQ(FileBytes(dir_ / "in.txt"), "x") << "closing an input file writes nothing";
  files.OpenOutput(1, Name("b.txt"));  // a closed channel opens again, either mode
  files.CloseAll();
  files.OpenInput(255, Name("a.txt"));
  // A file that holds only the 1A has no fields, so the very first read is already past the end.
  EXPECT_EQ(Raised([&] { files.ReadText(255); }), ErrorNumber::ReadPastEnd);
}

TEST_F(ChannelTest, ShiftJisNameIsCreatedUnderItsUtf8Name) {
  TextFileTable files;
  // The second bytes 5B and 5E are "[" and "^" when read alone, so the name has to be converted
  // pair by pair. Its three characters grow from six bytes to nine in UTF-8.
  files.OpenOutput(2, Name("\x83\x66\x81\x5b\x83\x5e.spf"));  // "データ.spf"
  files.Close({2});
  EXPECT_EQ(FileBytes(dir_ / "\xe3\x83\x87\xe3\x83\xbc\xe3\x82\xbf.spf"), "\x1a");
  files.OpenInput(1, Name("\x83\x66\x81\x5b\x83\x5e.spf"));
  EXPECT_TRUE(files.IsOpen(1));
}

TEST_F(ChannelTest, ExistingOutputFileIsLeftUntouched) {
  Put(dir_ / "femkek.txt", "old report");
  TextFileTable files;
  EXPECT_EQ(Raised([&] { files.OpenOutput(4, Name("femkek.txt")); }),
            ErrorNumber::FileAlreadyExists);
  EXPECT_FALSE(files.IsOpen(4));
  // The refused open must leave nothing behind that this close would finish with a 1A in the old
  // file.
  files.CloseAll();
  EXPECT_EQ(FileBytes(dir_ / "femkek.txt"), "old report");
}

TEST_F(ChannelTest, PlantedSymbolicLinkIsRefused) {
  Put(dir_ / "target.txt", "precious");
  fs::create_symlink(dir_ / "target.txt", dir_ / "fem.txt");
  // The link whose target is missing matters separately: a plain create would follow it and make
  // nowhere.txt, which the last check rules out.
  fs::create_symlink(dir_ / "nowhere.txt", dir_ / "dangling.txt");
  TextFileTable files;
  EXPECT_EQ(Raised([&] { files.OpenOutput(2, Name("fem.txt")); }), ErrorNumber::FileAlreadyExists);
  EXPECT_EQ(Raised([&] { files.OpenOutput(2, Name("dangling.txt")); }),
            ErrorNumber::FileAlreadyExists);
  files.CloseAll();
  EXPECT_EQ(FileBytes(dir_ / "target.txt"), "precious");
  EXPECT_FALSE(fs::exists(dir_ / "nowhere.txt"));
}

// An action runs on a table where channel 1 reads in.txt and channel 2 writes out.txt; the fixture
// is passed so that it can build names in the temporary folder.
struct ErrorRow {
  const char* name;
  std::function<void(TextFileTable&, const ChannelTest&)> action;
  ErrorNumber error;
};

TEST_F(ChannelTest, ErrorsByNumber) {
  Put(dir_ / "in.txt", "1,2");
  Put(dir_ / "plain.txt", "");
  fs::create_directory(dir_ / "folder");
  // A blocking open of a FIFO for reading waits until a writer appears, and none does here, so a
  // reader that opened it that way would hang the test.
  ASSERT_EQ(mkfifo((dir_ / "fifo").c_str(), 0666), 0);
  using T = TextFileTable;
  using C = const ChannelTest;
  // Channels 8 and 9 are free in each row. Some rows break two rules at once to fix the order of
  // the checks: the channel's number and whether it is already open come before the file name.
  const std::vector<ErrorRow> rows = {
      {"missing file", [](T& f, C& t) { f.OpenInput(9, t.Name("none.txt")); },
       ErrorNumber::FileNotFound},
      {"missing folder", [](T& f, C& t) { f.OpenInput(9, t.Name("no/in.txt")); },
       ErrorNumber::FileNotFound},
      {"a file used as a folder", [](T& f, C& t) { f.OpenInput(9, t.Name("plain.txt/x")); },
       ErrorNumber::FileNotFound},
      {"output in a missing folder", [](T& f, C& t) { f.OpenOutput(9, t.Name("no/x.txt")); },
       ErrorNumber::FileNotFound},
      {"a folder for input", [](T& f, C& t) { f.OpenInput(9, t.Name("folder")); },
       ErrorNumber::AccessDenied},
      {"a FIFO for input, without waiting for a writer",
       [](T& f, C& t) { f.OpenInput(9, t.Name("fifo")); }, ErrorNumber::AccessDenied},
      {"a folder for output", [](T& f, C& t) { f.OpenOutput(9, t.Name("folder")); },
       ErrorNumber::FileAlreadyExists},
      // 100 times "\x82\xa0" is 200 bytes typed but 300 bytes in UTF-8.
      {"a component too long in UTF-8",
       [](T& f, C& t) {
         std::string leaf;
         // The folder adds 21 bytes, so the typed name has 221 and isn't refused for its length as
         // the 256-byte name below is. Only the converted component, at 300 bytes, is too long for
         // the file system.
         for (int i = 0; i < 100; ++i) leaf += "\x82\xa0";
         f.OpenOutput(9, t.Name(leaf));
       },
       ErrorNumber::NameTooLongForSystem},
      {"channel 0 open", [](T& f, C& t) { f.OpenInput(0, t.Name("in.txt")); },
       ErrorNumber::BadChannelNumber},
      {"channel 256 open", [](T& f, C& t) { f.OpenOutput(256, t.Name("x.txt")); },
       ErrorNumber::BadChannelNumber},
      {"channel checked before name", [](T& f, C&) { f.OpenInput(-1, ""); },
       ErrorNumber::BadChannelNumber},
      {"channel 0 read", [](T& f, C&) { f.ReadText(0); }, ErrorNumber::BadChannelNumber},
      {"channel 256 write", [](T& f, C&) { f.WriteNumber(256, 1.0, true); },
       ErrorNumber::BadChannelNumber},
      {"channel 0 close", [](T& f, C&) { f.Close({0}); }, ErrorNumber::BadChannelNumber},
      {"read from output", [](T& f, C&) { f.ReadSingle(2); }, ErrorNumber::BadFileMode},
      {"write to input", [](T& f, C&) { f.WriteText(1, "x", false); }, ErrorNumber::BadFileMode},
      {"number to input", [](T& f, C&) { f.WriteNumber(1, 1.0f, false); },
       ErrorNumber::BadFileMode},
      {"pattern to input",
       [](T& f, C&) { f.WritePattern(1, textio::NumberPattern("##.##"), 1.0, false); },
       ErrorNumber::BadFileMode},
      {"open an input channel twice", [](T& f, C& t) { f.OpenInput(1, t.Name("in.txt")); },
       ErrorNumber::ChannelAlreadyOpen},
      {"open an output channel twice", [](T& f, C& t) { f.OpenInput(2, t.Name("in.txt")); },
       ErrorNumber::ChannelAlreadyOpen},
      {"channel open before name", [](T& f, C&) { f.OpenOutput(1, ""); },
       ErrorNumber::ChannelAlreadyOpen},
      {"read not open", [](T& f, C&) { f.ReadDouble(8); }, ErrorNumber::ChannelNotOpen},
      {"write not open", [](T& f, C&) { f.WriteText(8, "x", true); }, ErrorNumber::ChannelNotOpen},
      {"empty name", [](T& f, C&) { f.OpenInput(9, ""); }, ErrorNumber::BadFileName},
      {"256-byte name", [](T& f, C&) { f.OpenInput(9, std::string(256, 'a')); },
       ErrorNumber::BadFileName},
      {"question mark", [](T& f, C& t) { f.OpenInput(9, t.Name("in?.txt")); },
       ErrorNumber::BadFileName},
      {"asterisk", [](T& f, C& t) { f.OpenOutput(9, t.Name("*.txt")); }, ErrorNumber::BadFileName},
      {"unclosed option", [](T& f, C& t) { f.OpenInput(9, t.Name("in(.txt")); },
       ErrorNumber::InvalidArgument},
      {"numeric option", [](T& f, C& t) { f.OpenOutput(9, t.Name("out(3)")); },
       ErrorNumber::BadFileMode},
      {"read past the end",
       [](T& f, C&) {
         // in.txt holds two numbers, so the first two reads succeed and the third raises the
         // error.
         f.ReadSingle(1);
         f.ReadSingle(1);
         f.ReadSingle(1);
       },
       ErrorNumber::ReadPastEnd},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    TextFileTable files;
    files.OpenInput(1, Name("in.txt"));
    files.OpenOutput(2, Name("out.txt"));
    EXPECT_EQ(Raised([&] { row.action(files, *this); }), row.error);
    EXPECT_TRUE(files.IsOpen(1) && files.IsOpen(2)) << "an error closes no channel";
    files.CloseAll();
    // The next row opens out.txt for output again, which would fail if the file were still there.
    fs::remove(dir_ / "out.txt");
  }
  // The name with a numeric option must be refused before a file is created under its literal
  // spelling.
  EXPECT_FALSE(fs::exists(dir_ / "out(3)"));
}

TEST_F(ChannelTest, UnreadableFileIsAccessDenied) {
  // Root may read a file whatever its mode, so the open would succeed and the test would have
  // nothing to show.
  if (geteuid() == 0) GTEST_SKIP() << "permission bits do not deny root";
  Put(dir_ / "secret.txt", "1");
  fs::permissions(dir_ / "secret.txt", fs::perms::none);
  TextFileTable files;
  EXPECT_EQ(Raised([&] { files.OpenInput(1, Name("secret.txt")); }), ErrorNumber::AccessDenied);
}

TEST_F(ChannelTest, CreatedFileModeFollowsUmask) {
  // The umask belongs to the whole process, so it is set before the file is created and put back
  // before the ASSERT below, which can leave the function early. A mask of 022 takes the group and
  // other write bits from 0666, giving 0644.
  const mode_t old = umask(022);
  TextFileTable files;
  files.OpenOutput(2, Name("mode.txt"));
  files.CloseAll();
  umask(old);
  struct stat info {};
  ASSERT_EQ(stat((dir_ / "mode.txt").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0644u);
}

// /dev/full refuses every write with ENOSPC: the buffered write raises 67 when it
// is flushed, a write too large for the buffer at once, and the close reports it.
TEST(TextFileChannel, WriteFailureIsDiskFull) {
  const int fd = open("/dev/full", O_WRONLY | O_CLOEXEC);
  if (fd < 0) GTEST_SKIP() << "no /dev/full";
  textio::TextFileChannel channel(fd);
  // This fits in the buffer, so nothing reaches the device yet and no error is raised.
  channel.Write("buffered");
  EXPECT_EQ(Raised([&] { channel.Flush(); }), ErrorNumber::DiskFull);
  // Exactly as long as the buffer, which is already enough for Write to go to the device at once.
  const std::string large(textio::TextFileChannel::kOutputBufferBytes, 'x');
  EXPECT_EQ(Raised([&] { channel.Write(large); }), ErrorNumber::DiskFull);
  channel.Write("more");
  // The channel still takes text after the failures. Close returns the errno instead of raising
  // it, so the test translates it; the second Close has nothing left to write and returns 0.
  EXPECT_EQ(textio::FileErrorNumber(channel.Close()), ErrorNumber::DiskFull);
  EXPECT_EQ(channel.Close(), 0) << "a closed channel closes once";
}

// A block write on /dev/full reaches nothing and reports ENOSPC, which is 67.
TEST(TextFileChannel, BlockWriteFailureIsDiskFull) {
  const int fd = open("/dev/full", O_WRONLY | O_CLOEXEC);
  if (fd < 0) GTEST_SKIP() << "no /dev/full";
  textio::TextFileChannel channel(fd);
  const textio::OutputBlock block = channel.BeginBlock();
  // TryWriteAt raises nothing: it returns the count of bytes written and puts the errno here, so a
  // value other than 0 must come from the call.
  int error = 0;
  EXPECT_EQ(block.TryWriteAt(0, "line\r\n", error), 0u);
  EXPECT_EQ(textio::FileErrorNumber(error), ErrorNumber::DiskFull);
  // Unlike the table's EndBlock, the channel's takes no earlier errno. It reports only its own
  // failure, and ending a block with 0 complete bytes has none even here.
  EXPECT_EQ(channel.EndBlock(block, 0), 0);
}

TEST(FileErrorNumber, RarerFailures) {
  // Several errno values share one number, such as ENOSPC, EDQUOT and EFBIG for a full disk, while
  // EIO and ELOOP both give the general file system failure.
  const std::vector<std::pair<int, ErrorNumber>> rows = {
      {ENOENT, ErrorNumber::FileNotFound},
      {ENOTDIR, ErrorNumber::FileNotFound},
      {EEXIST, ErrorNumber::FileAlreadyExists},
      {EACCES, ErrorNumber::AccessDenied},
      {EBUSY, ErrorNumber::AccessDenied},
      {EISDIR, ErrorNumber::AccessDenied},
      {EMFILE, ErrorNumber::TooManyOpenFiles},
      {ENFILE, ErrorNumber::TooManyOpenFiles},
      {ENOMEM, ErrorNumber::OutOfMemory},
      {ENXIO, ErrorNumber::DeviceNotReady},
      {EROFS, ErrorNumber::WriteProtected},
      {ENOSPC, ErrorNumber::DiskFull},
      {EDQUOT, ErrorNumber::DiskFull},
      {EFBIG, ErrorNumber::DiskFull},
      {ENAMETOOLONG, ErrorNumber::NameTooLongForSystem},
      {EIO, ErrorNumber::FileSystemFailure},
      {ELOOP, ErrorNumber::FileSystemFailure},
  };
  for (const auto& [error, number] : rows) {
    SCOPED_TRACE(error);
    EXPECT_EQ(textio::FileErrorNumber(error), number);
  }
}

}  // namespace
