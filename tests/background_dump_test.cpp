// The stiffness dump on its own thread beside the phases after it, against the
// serial order (the dump, then the phases): the same error, the same file
// bytes, the same message boxes; and the console closed in the middle of it.

#include "analysis/dump/background_dump.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "analysis/channels.h"
#include "analysis/dump/dump_overlap.h"
#include "analysis/dump/stiffness_dump.h"
#include "analysis/main_procedure.h"
#include "analysis/system/solver.h"
#include "common/error_number.h"
#include "support/fake_consoles.h"
#include "support/file_bytes.h"
#include "support/file_size_limit.h"
#include "support/frame_model_text.h"
#include "support/phase_polls.h"
#include "support/scratch_directory.h"
#include "support/whole_run.h"
#include "textio/text_file.h"

namespace analysis {
namespace {

using support::FileBytes;

// Under the sanitizers every operation costs many times more: smaller dumps.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kScale = 4;
#else
constexpr int kScale = 1;
#endif

constexpr int kChannel = kStiffnessDumpChannel;
constexpr char kDumpFile[] = "fem.txt";

// A banded stiffness as compressed rows: `last` rows of up to 2 x kBand + 1
// values about the diagonal; row `bad_row` (none when 0) holds a NaN.
class BandRows {
 public:
  static constexpr std::int32_t kBand = 30;

  BandRows(std::int32_t last, std::int32_t bad_row) : last_(last), start_{0, 0} {
    for (std::int32_t a = 1; a <= last; ++a) {
      for (std::int32_t b = std::max(1, a - kBand); b <= std::min(last, a + kBand); ++b) {
        column_.push_back(b);
        value_.push_back(a == bad_row && b == a ? std::numeric_limits<double>::quiet_NaN()
                                                : std::ldexp(1.0 + 0.37 * (b - a), a % 9 - 4));
      }
      start_.push_back(static_cast<std::int64_t>(column_.size()));
    }
  }

  StiffnessRowsView View() const { return {last_, start_.data(), column_.data(), value_.data()}; }

 private:
  std::int32_t last_;
  std::vector<std::int64_t> start_;
  std::vector<std::int32_t> column_;
  std::vector<double> value_;
};

// About 10 MB of lines (1.2 MB under the sanitizers): a few ms to write.
constexpr std::int32_t kRows = 1000 / (kScale > 1 ? 3 : 1);

void Dump(const BandRows& rows, textio::TextFileTable& files, const DumpPoll& poll) {
  WriteStiffnessDump(rows.View(), files, kChannel, poll, 2);
}

// What a piece of code raised, as a test reads it.
template <class Action>
std::string RaisedBy(Action&& action) {
  try {
    action();
  } catch (const common::NumberedError& error) {
    return "error " + std::to_string(static_cast<int>(error.Number()));
  } catch (const common::EndOfRun&) {
    return "end of run";
  } catch (const NoSolution&) {
    return "no solution";
  } catch (const std::bad_alloc&) {
    return "out of memory";
  }
  return "nothing";
}

// The phases after the dump, reduced to how they end.
enum class Phase { Succeeds, Raises, RunsOutOfMemory, HasNoSolution };

void RunPhase(Phase phase) {
  switch (phase) {
    case Phase::Succeeds:
      return;
    case Phase::Raises:
      common::Raise(common::ErrorNumber::DivisionByZero);
    case Phase::RunsOutOfMemory:
      throw std::bad_alloc();
    case Phase::HasNoSolution:
      RaiseNoSolution();
  }
}

struct Outcome {
  std::string raised;
  std::string file;  // after the table has been closed
  // The dump's file when the ending reached the caller, whose trap would show
  // its message then.
  std::optional<std::uintmax_t> size_when_raised;
};

// How the dump and the phase are run: one after the other on the calling
// thread, or the phase beside the dump on its thread, the phase starting at
// once, while the dump has hardly begun.
enum class Order { Serial, Overlapped };

Outcome RunInOrder(Order order, const BandRows& rows, Phase phase) {
  support::ScratchDirectory scratch("background-dump");
  support::QuietPoll poll;
  Outcome outcome;
  {
    textio::TextFileTable files;
    files.OpenOutput(kChannel, kDumpFile);
    RunningDump running;
    outcome.raised = RaisedBy([&] {
      try {
        if (order == Order::Serial) {
          Dump(rows, files, [] {});
          RunPhase(phase);
          return;
        }
        BackgroundDump dump(
            running, [&](const DumpPoll& stop) { Dump(rows, files, stop); }, [] {});
        RunBesideDump(dump, poll, [&] { RunPhase(phase); });
      } catch (...) {
        outcome.size_when_raised = std::filesystem::file_size(kDumpFile);
        throw;
      }
    });
    RaisedBy([&] { files.CloseAll(); });  // under a size limit the 1A does not fit either
  }
  outcome.file = FileBytes(kDumpFile);
  return outcome;
}

// The dump holds its CPUs while its work runs, and gives them back when the
// work ends, whether it finished or failed.
TEST(BackgroundDump, HoldsItsCpusWhileItRuns) {
  for (const bool fails : {false, true}) {
    SCOPED_TRACE(fails ? "failing work" : "finishing work");
    std::atomic<bool> release{false};
    RunningDump running;
    threads::CpuShare share;
    BackgroundDump dump(
        running,
        [&](const DumpPoll&) {
          while (!release.load()) std::this_thread::yield();
          if (fails) common::Raise(common::ErrorNumber::Overflow);
        },
        [] {}, &share, 2);
    EXPECT_EQ(share.Held(), 2);
    release.store(true);
    RaisedBy([&] { dump.Finish([] {}); });
    EXPECT_EQ(share.Held(), 0);
  }
}

// Every way the dump can end against every way the phases can: the dump's
// error comes first, and a phase's ending (an error, no solution) reaches the
// caller, whose trap shows its message, only once the dump has ended.
TEST(BackgroundDump, EndsAsTheSerialOrder) {
  enum class Dumped { Whole, NotFinite, WriteFails };
  const struct {
    const char* name;
    Dumped dumped;
  } dumps[] = {{"whole dump", Dumped::Whole},
               {"NaN two thirds down", Dumped::NotFinite},
               {"write fails half way", Dumped::WriteFails}};
  const struct {
    const char* name;
    Phase phase;
  } phases[] = {{"phases succeed", Phase::Succeeds},
                {"a phase raises 11", Phase::Raises},
                {"a phase runs out of memory", Phase::RunsOutOfMemory},
                {"the system has no solution", Phase::HasNoSolution}};
  const BandRows whole(kRows, 0);
  const BandRows not_finite(kRows, kRows * 2 / 3);
  const std::uintmax_t whole_size =
      RunInOrder(Order::Serial, whole, Phase::Succeeds).file.size() - 1;
  for (const auto& d : dumps) {
    for (const auto& p : phases) {
      SCOPED_TRACE(std::string(d.name) + ", " + p.name);
      const BandRows& rows = d.dumped == Dumped::NotFinite ? not_finite : whole;
      std::optional<support::FileSizeLimit> limit;
      if (d.dumped == Dumped::WriteFails) {
        limit.emplace(whole_size / 2 + 3);  // inside a line
        ASSERT_TRUE(limit->Ok());
      }
      const Outcome want = RunInOrder(Order::Serial, rows, p.phase);
      const Outcome got = RunInOrder(Order::Overlapped, rows, p.phase);
      EXPECT_EQ(got.raised, want.raised);
      EXPECT_EQ(got.file.size(), want.file.size());
      EXPECT_TRUE(got.file == want.file) << "the dump's bytes differ";
      EXPECT_EQ(got.size_when_raised, want.size_when_raised);
    }
  }
}

// The user closes the console while the phases run (the phases' first look
// ends the run): the dump stops at its next step, its file keeping whole lines
// from the start, and the end of the run goes on once its thread has been
// joined.

TEST(BackgroundDump, ClosingTheConsoleStopsTheDumpAtAWholeLine) {
  const BandRows rows(kRows, 0);
  const std::string whole = RunInOrder(Order::Serial, rows, Phase::Succeeds).file;
  support::ScratchDirectory scratch("background-dump-closed");
  support::StoppingPoll poll(1);
  textio::TextFileTable files;
  files.OpenOutput(kChannel, kDumpFile);
  RunningDump running;
  EXPECT_EQ(RaisedBy([&] {
              BackgroundDump dump(
                  running, [&](const DumpPoll& stop) { Dump(rows, files, stop); }, [] {});
              RunBesideDump(dump, poll, [&poll] {
                for (;;) poll.Step();
              });
            }),
            "end of run");
  files.CloseAll();
  const std::string file = FileBytes(kDumpFile);
  ASSERT_FALSE(file.empty());
  EXPECT_EQ(file.back(), '\x1a');
  const std::string lines = file.substr(0, file.size() - 1);
  EXPECT_TRUE(whole.starts_with(lines)) << "not a prefix of the dump";
  EXPECT_TRUE(lines.empty() || lines.ends_with("\r\n")) << "a line is cut";
}

// Whole runs, with the dump beside the preparation and the solve and without:
// the same bytes, screen and message boxes as the dense form. The beams and
// columns of the second frame resist no rotation at all: the roof's moments
// load equations that are empty, and the preparation ends the run with its
// message while the dump may still be writing.
TEST(BackgroundDump, WholeRunsWriteTheSameBytesWithAndWithoutTheOverlap) {
  const support::FrameShape shape =
      kScale > 1 ? support::FrameShape{2, 2, 3} : support::FrameShape{4, 4, 7};  // n = 1,200
  const std::string frame = support::FrameModelText(shape);
  std::string hinged = frame;
  for (const auto& [from, to] :
       {std::pair<std::string, std::string>{"1,200,20000,20000,30000,", "1,200,0,0,0,"},
        {"2,150,30000,8000,1500,", "2,150,0,0,0,"}}) {
    hinged.replace(hinged.find(from), from.size(), to);
  }
  const struct {
    const char* name;
    const std::string& text;
    bool solvable;
  } models[] = {{"frame", frame, true}, {"frame without bending stiffness", hinged, false}};
  for (const auto& model : models) {
    SCOPED_TRACE(model.name);
    AnalysisOptions dense;
    dense.dense = true;
    const support::WholeRun want = support::RunWhole(model.text, dense);
    ASSERT_EQ(want.messages.empty(), model.solvable);
    for (const int from_cpus : {1, INT_MAX}) {
      SCOPED_TRACE(from_cpus == 1 ? "overlapped" : "serial");
      AnalysisOptions profile;
      profile.overlap_from_cpus = from_cpus;
      const support::WholeRun got = support::RunWhole(model.text, profile);
      EXPECT_TRUE(got.files == want.files) << "the output bytes differ";
      EXPECT_EQ(got.calls, want.calls);
      EXPECT_EQ(got.messages, want.messages);
    }
  }
}

// The user closes the window once "fem.txt" has begun to fill: the backend
// runs the end-of-run hook, which closes every file, and the message check
// ends the run.
class ClosingWhileDumping : public support::RecordingModelConsole {
 protected:
  void ProcessMessages() override {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(kStiffnessDumpFile, error);
    if (error || size == 0) return;
    RunEndOfRunHook();
    common::EndRun();
  }
};

// The hook stops the dump's thread before it closes the files: "fem.txt" keeps
// whole lines and gets its 1A after them, and every other file its 1A.
TEST(BackgroundDump, ClosingTheWindowDuringTheDumpClosesEveryFileAfterIt) {
  const support::FrameShape shape =
      kScale > 1 ? support::FrameShape{3, 3, 6} : support::FrameShape{6, 6, 10};  // n = 3,234
  const std::string model = support::FrameModelText(shape);
  AnalysisOptions serial;
  serial.overlap_from_cpus = INT_MAX;
  const std::string whole = support::RunWhole(model, serial).files[0];
  for (const int from_cpus : {1, INT_MAX}) {
    SCOPED_TRACE(from_cpus == 1 ? "overlapped" : "serial");
    AnalysisOptions options;
    options.overlap_from_cpus = from_cpus;
    ClosingWhileDumping console;
    const support::WholeRun run = support::RunWhole(model, options, console);
    EXPECT_TRUE(run.messages.empty());
    EXPECT_EQ(run.closed, 1);
    for (const std::string& file : run.files) {
      ASSERT_FALSE(file.empty());
      EXPECT_EQ(file.back(), '\x1a');
    }
    const std::string lines = run.files[0].substr(0, run.files[0].size() - 1);
    EXPECT_FALSE(lines.empty());
    EXPECT_TRUE(whole.starts_with(lines)) << "not a prefix of the dump";
    EXPECT_TRUE(lines.ends_with("\r\n")) << "a line is cut";
  }
}

}  // namespace
}  // namespace analysis
