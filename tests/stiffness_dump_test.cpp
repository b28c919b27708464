// The stiffness dump from compressed rows against the dense dump, which formats
// every value of every row through the channel: the same bytes, errors and
// file contents after a failure, with one, two and many threads.

#include "analysis/dump/stiffness_dump.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "analysis/channels.h"
#include "analysis/reference/dense_stiffness.h"
#include "analysis/system/assembly.h"
#include "common/error_number.h"
#include "support/fake_consoles.h"
#include "support/file_bytes.h"
#include "support/file_size_limit.h"
#include "support/phase_polls.h"
#include "support/raised.h"
#include "support/scratch_directory.h"
#include "textio/text_file.h"

namespace analysis {
namespace {

using common::ErrorNumber;
using support::FileBytes;
using support::Raised;

constexpr int kDenseChannel = kStiffnessDumpChannel;  // where DumpStiffness writes
constexpr int kRowsChannel = 7;

struct Entry {
  std::int32_t row;
  std::int32_t column;
  double value;
};

// A stiffness given by its stored entries, as compressed rows and as the dense
// table the plain dump reads.
class Stiffness {
 public:
  // `bound` is the table's bound, n rounded; `n` the count the table is
  // created for, which the dump writes.
  Stiffness(std::int32_t bound, float n, std::vector<Entry> entries) {
    std::sort(entries.begin(), entries.end(), [](const Entry& x, const Entry& y) {
      return x.row != y.row ? x.row < y.row : x.column < y.column;
    });
    dense_.GlobalStiffness.Create(n);
    start_.assign(static_cast<std::size_t>(bound) + 2, 0);
    for (const Entry& e : entries) {
      dense_.GlobalStiffness(e.row, e.column) = e.value;
      ++start_[static_cast<std::size_t>(e.row) + 1];
      column_.push_back(e.column);
      value_.push_back(e.value);
    }
    for (std::size_t a = 1; a < start_.size(); ++a) start_[a] += start_[a - 1];
    view_ = {SizeOf(n).last, start_.data(), column_.data(), value_.data()};
  }

  const StiffnessRowsView& View() const { return view_; }

  void DumpDense(textio::TextFileTable& files) const {
    support::QuietPoll poll;
    DumpStiffness(dense_, files, poll);
  }

 private:
  DenseStructureStiffness dense_;
  std::vector<std::int64_t> start_;
  std::vector<std::int32_t> column_;
  std::vector<double> value_;
  StiffnessRowsView view_;
};

// Values whose text is hard to get right: zeros of both signs, subnormals,
// three-digit exponents and the roundings that reach or just miss them, carries
// into a new leading digit, the extremes.
const std::vector<double> kHardValues = {
    0.0,      -0.0,       4.9e-324,    -4.9e-324,  1e-310,    2.2250738585072014e-308,
    DBL_MAX,  -DBL_MAX,   1e100,       -1e100,     9.996e99,  9.9949e99,
    9.995e99, 1e-99,      9.9996e-100, 9.994e-100, 1e-100,    -1.5e-200,
    9.995,    -99.95,     0.9995,      9.9951e5,   12345.678, -0.00123456,
    5.0,      21000000.0, 1e300,       -3.3e-305};

double RandomValue(std::mt19937_64& random) {
  const double mantissa = std::uniform_real_distribution<double>(1.0, 10.0)(random);
  const int exponent = std::uniform_int_distribution<int>(-12, 12)(random);
  const double sign = random() % 2 == 0 ? 1.0 : -1.0;
  return sign * mantissa * std::pow(10.0, exponent);
}

enum class Values { Random, ZerosAmongThem, Subnormal, Hard };

double ValueOf(Values kind, std::mt19937_64& random) {
  switch (kind) {
    case Values::Random:
      return RandomValue(random);
    case Values::ZerosAmongThem:
      return random() % 2 == 0 ? RandomValue(random) : (random() % 2 == 0 ? 0.0 : -0.0);
    case Values::Subnormal:
      return std::ldexp(static_cast<double>(random() % 4096) - 2048.0, -1074 + 20);
    case Values::Hard:
      return kHardValues[random() % kHardValues.size()];
  }
  return 0.0;
}

// Entries at a random share of the positions (a, b) with 1 <= a, b <= size.
std::vector<Entry> Scatter(std::int32_t size, double share, Values kind, unsigned seed) {
  std::mt19937_64 random(seed);
  std::vector<Entry> entries;
  for (std::int32_t a = 1; a <= size; ++a) {
    for (std::int32_t b = 1; b <= size; ++b) {
      if (std::uniform_real_distribution<double>(0.0, 1.0)(random) < share) {
        entries.push_back({a, b, ValueOf(kind, random)});
      }
    }
  }
  return entries;
}

struct Case {
  const char* name;
  std::int32_t bound;
  float n;
  std::vector<Entry> entries;
};

std::vector<Case> Cases() {
  std::vector<Entry> wide_ends;
  for (std::int32_t a = 1; a <= 12; ++a) {
    wide_ends.push_back({a, 1, 1e200});
    wide_ends.push_back({a, 12, -4.9e-324});
  }
  return {
      {"random sparse rows", 120, 120, Scatter(120, 0.08, Values::Random, 1)},
      {"stored zeros and -0", 40, 40, Scatter(40, 0.5, Values::ZerosAmongThem, 2)},
      {"subnormals", 30, 30, Scatter(30, 0.3, Values::Subnormal, 3)},
      {"three-digit exponents and carries", 50, 50, Scatter(50, 0.4, Values::Hard, 4)},
      {"every row full", 30, 30, Scatter(30, 1.0, Values::Random, 5)},
      {"empty rows", 50, 50, {{3, 7, 1.5}, {3, 50, -2.0}, {40, 1, 1e-120}}},
      {"no entries at all", 25, 25, {}},
      {"n = 1", 1, 1, {{1, 1, 2.5e7}}},
      {"n = 1, nothing stored", 1, 1, {}},
      {"wide fields first and last on the line", 12, 12, wide_ends},
      // n = 13.8: the table's bound is 14, the dump writes lines and columns 1..13.
      {"fractional n", 14, 13.8f, Scatter(14, 0.4, Values::Hard, 6)},
  };
}

// Both dumps into one scratch folder: "dense.txt" and "rows.txt", closed.
struct Dumped {
  std::string dense;
  std::string rows;
};

void OpenBoth(textio::TextFileTable& files) {
  files.OpenOutput(kDenseChannel, "dense.txt");
  files.OpenOutput(kRowsChannel, "rows.txt");
}

Dumped DumpBoth(const Stiffness& k, int workers, std::size_t chunk_bytes) {
  support::ScratchDirectory scratch("stiffness-dump");
  {
    textio::TextFileTable files;
    OpenBoth(files);
    k.DumpDense(files);
    WriteStiffnessDump(
        k.View(), files, kRowsChannel, [] {}, workers, chunk_bytes);
    files.CloseAll();
  }
  return {FileBytes("dense.txt"), FileBytes("rows.txt")};
}

const int kWorkers[] = {1, 2, 8};
// One line per chunk, a few lines per chunk, and the program's own size.
const std::size_t kChunkBytes[] = {1, 4096, kDumpChunkBytes};

TEST(StiffnessDump, SameBytesAsTheDenseDump) {
  for (const Case& c : Cases()) {
    const Stiffness k(c.bound, c.n, c.entries);
    for (const int workers : kWorkers) {
      for (const std::size_t chunk : kChunkBytes) {
        SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(workers) + " threads, chunks of " +
                     std::to_string(chunk));
        const Dumped d = DumpBoth(k, workers, chunk);
        ASSERT_EQ(d.rows, d.dense);
      }
    }
  }
}

// A hand-worked line, so that the oracle itself is pinned: n = 3, row 2 holds
// -0 in column 1 and 1e-120 in column 3; rows 1 and 3 are empty.
TEST(StiffnessDump, HandWorkedLines) {
  const Stiffness k(3, 3, {{2, 1, -0.0}, {2, 3, 1e-120}});
  const std::string zeros = " 0.00D+00, 0.00D+00, 0.00D+00\r\n";
  const Dumped d = DumpBoth(k, 2, 1);
  EXPECT_EQ(d.rows, zeros + " 0.00D+00, 0.00D+00,% 1.00D-120\r\n" + zeros + "\x1a");
}

// The first `count` lines of a dump.
std::string FirstLines(const std::string& dump, int count) {
  std::size_t end = 0;
  for (int i = 0; i < count; ++i) end = dump.find('\n', end) + 1;
  return dump.substr(0, end);
}

// The whole dump of k from its rows on the calling thread alone, closed: what a
// cut-off dump must be a prefix of.
std::string WholeDump(const Stiffness& k) {
  support::ScratchDirectory scratch("stiffness-dump-whole");
  textio::TextFileTable files;
  files.OpenOutput(kRowsChannel, "rows.txt");
  WriteStiffnessDump(
      k.View(), files, kRowsChannel, [] {}, 1);
  files.CloseAll();
  return FileBytes("rows.txt");
}

// The poll throws at its k-th call: the exception reaches the caller, the file
// keeps whole lines from the start and the channel closes cleanly. On the
// calling thread alone, with one line per chunk, the poll before each chunk
// leaves exactly k - 1 lines; with more threads the lines are some prefix. The
// full dump to compare with is the same function's, checked against the dense
// one above.
TEST(StiffnessDump, PollThatEndsTheRunLeavesWholeLines) {
  const Stiffness k(600, 600, Scatter(600, 0.01, Values::Hard, 7));
  const std::string full = WholeDump(k);
  for (const int workers : kWorkers) {
    for (const int calls : {1, 3}) {
      SCOPED_TRACE(std::to_string(workers) + " threads, poll ends the run at call " +
                   std::to_string(calls));
      support::ScratchDirectory scratch("stiffness-dump-poll");
      textio::TextFileTable files;
      files.OpenOutput(kRowsChannel, "rows.txt");
      int polled = 0;
      const auto poll = [&] {
        if (++polled == calls) common::EndRun();
      };
      EXPECT_THROW(WriteStiffnessDump(k.View(), files, kRowsChannel, poll, workers, 1),
                   common::EndOfRun);
      EXPECT_NO_THROW(files.CloseAll());
      const std::string rows = FileBytes("rows.txt");
      ASSERT_FALSE(rows.empty());
      ASSERT_EQ(rows.back(), '\x1a');
      const std::string lines = rows.substr(0, rows.size() - 1);
      if (workers == 1) {
        EXPECT_EQ(lines, FirstLines(full, calls - 1));
        continue;
      }
      EXPECT_EQ(full.compare(0, lines.size(), lines), 0) << "not a prefix of the dump";
      EXPECT_TRUE(lines.empty() || lines.ends_with("\r\n")) << "a line is cut";
    }
  }
}

// The chunks go into the file in order: whenever the calling thread looks (its
// poll, after each chunk it writes and while it waits for the other thread),
// the file holds a prefix of the dump, never a later chunk before an earlier
// one with a hole between them; a run killed at that moment leaves that prefix.
TEST(StiffnessDump, TheFileIsAPrefixOfTheDumpAtEveryMoment) {
  const Stiffness k(400, 400, Scatter(400, 0.02, Values::Hard, 12));
  const std::string full = WholeDump(k);
  for (const std::size_t chunk : {std::size_t{1}, std::size_t{20'000}}) {
    SCOPED_TRACE("chunks of " + std::to_string(chunk));
    support::ScratchDirectory scratch("stiffness-dump-order");
    textio::TextFileTable files;
    files.OpenOutput(kRowsChannel, "rows.txt");
    int looks = 0;
    bool prefix = true;
    WriteStiffnessDump(
        k.View(), files, kRowsChannel,
        [&] {
          ++looks;
          const std::string now = FileBytes("rows.txt");
          prefix = prefix && full.compare(0, now.size(), now) == 0;
        },
        2, chunk);
    files.CloseAll();
    EXPECT_TRUE(prefix) << "a later chunk went into the file before an earlier one";
    EXPECT_GT(looks, 1);
    EXPECT_EQ(FileBytes("rows.txt"), full);
  }
}

// One line per chunk on the calling thread alone: a poll after every line at least.
TEST(StiffnessDump, PollsAfterEveryChunk) {
  const Stiffness k(40, 40, Scatter(40, 0.1, Values::Random, 8));
  support::ScratchDirectory scratch("stiffness-dump-polls");
  textio::TextFileTable files;
  files.OpenOutput(kRowsChannel, "rows.txt");
  int polled = 0;
  WriteStiffnessDump(
      k.View(), files, kRowsChannel, [&] { ++polled; }, 1, 1);
  EXPECT_GE(polled, 40);
}

// A value that is not finite raises 6 with the lines before its own written, in
// both forms; on line 1 the channel is never touched.
TEST(StiffnessDump, ValueNotFiniteRaisesOverflowAfterTheLinesBeforeIt) {
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    const char* name;
    Entry bad;
  } rows[] = {
      {"NaN on line 3", {3, 5, std::numeric_limits<double>::quiet_NaN()}},
      {"infinity on line 1", {1, 1, inf}},
      {"minus infinity on the last line", {30, 30, -inf}},
  };
  for (const auto& row : rows) {
    std::vector<Entry> entries = Scatter(30, 0.2, Values::Random, 9);
    std::erase_if(entries, [&](const Entry& e) {
      return e.row == row.bad.row && e.column == row.bad.column;
    });
    entries.push_back(row.bad);
    const Stiffness k(30, 30, entries);
    for (const int workers : kWorkers) {
      SCOPED_TRACE(std::string(row.name) + ", " + std::to_string(workers) + " threads");
      support::ScratchDirectory scratch("stiffness-dump-nonfinite");
      {
        textio::TextFileTable files;
        OpenBoth(files);
        EXPECT_EQ(Raised([&] { k.DumpDense(files); }), ErrorNumber::Overflow);
        EXPECT_EQ(Raised([&] {
                    WriteStiffnessDump(
                        k.View(), files, kRowsChannel, [] {}, workers, 1);
                  }),
                  ErrorNumber::Overflow);
        files.CloseAll();
      }
      EXPECT_EQ(FileBytes("rows.txt"), FileBytes("dense.txt"));
    }
  }
}

// The channel checks of writing text: the same numbers as the dense dump.
TEST(StiffnessDump, ChannelErrorsAsWritingText) {
  const Stiffness k(6, 6, {{1, 1, 1.0}});
  support::ScratchDirectory scratch("stiffness-dump-channel");
  support::QuietConsole console;
  const auto rows_dump = [&](textio::TextFileTable& files, int channel) {
    return Raised([&] {
      WriteStiffnessDump(
          k.View(), files, channel, [] {}, 2);
    });
  };
  {
    textio::TextFileTable files;
    EXPECT_EQ(Raised([&] { k.DumpDense(files); }), ErrorNumber::ChannelNotOpen);
    EXPECT_EQ(rows_dump(files, kRowsChannel), ErrorNumber::ChannelNotOpen);
    EXPECT_EQ(rows_dump(files, 0), ErrorNumber::BadChannelNumber);
    EXPECT_EQ(rows_dump(files, 256), ErrorNumber::BadChannelNumber);
  }
  std::ofstream("input.txt", std::ios::binary) << "x\r\n";
  textio::TextFileTable files;
  files.OpenInput(kDenseChannel, "input.txt");
  files.OpenInput(kRowsChannel, "input.txt");
  EXPECT_EQ(Raised([&] { k.DumpDense(files); }), ErrorNumber::BadFileMode);
  EXPECT_EQ(rows_dump(files, kRowsChannel), ErrorNumber::BadFileMode);
}

// A file-size limit makes a write fail part way (EFBIG, 27) in the middle of a
// line. Both dumps raise 27 and leave the same bytes, the prefix up to the limit.
TEST(StiffnessDump, WriteFailureRaisesTheSameNumberAndKeepsTheSameBytes) {
  const Stiffness k(300, 300, Scatter(300, 0.02, Values::Random, 10));
  constexpr rlim_t kLimit = 100'003;  // inside line 34 of 3,001 bytes each
  for (const int workers : kWorkers) {
    for (const std::size_t chunk : {std::size_t{1}, std::size_t{50'000}}) {
      SCOPED_TRACE(std::to_string(workers) + " threads, chunks of " + std::to_string(chunk));
      support::ScratchDirectory scratch("stiffness-dump-limit");
      {
        textio::TextFileTable files;
        OpenBoth(files);
        const support::FileSizeLimit limit(kLimit);
        ASSERT_TRUE(limit.Ok());
        EXPECT_EQ(Raised([&] { k.DumpDense(files); }), ErrorNumber::DiskFull);
        EXPECT_EQ(Raised([&] {
                    WriteStiffnessDump(
                        k.View(), files, kRowsChannel, [] {}, workers, chunk);
                  }),
                  ErrorNumber::DiskFull);
        EXPECT_EQ(Raised([&] { files.CloseAll(); }), ErrorNumber::DiskFull)
            << "the closing 1A does not fit either";
      }
      const std::string dense = FileBytes("dense.txt");
      EXPECT_EQ(dense.size(), kLimit);
      EXPECT_EQ(FileBytes("rows.txt"), dense);
    }
  }
}

}  // namespace
}  // namespace analysis
