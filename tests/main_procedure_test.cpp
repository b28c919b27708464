#include "analysis/main_procedure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "common/error_number.h"
#include "console/console_window.h"
#include "support/fake_consoles.h"
#include "support/file_bytes.h"
#include "support/frame_model_text.h"
#include "support/scratch_directory.h"
#include "support/whole_run.h"

namespace analysis {
namespace {

namespace fs = std::filesystem;
using console::MessageIcon;
using support::FileBytes;

// "エラー", "そのファイルは存在しません。", "立体ラーメン用のデータファイルではありません。",
// "解けません", "解が存在しません"
const std::string kCaption = "\x83\x47\x83\x89\x81\x5b";
const std::string kNoSuchFile =
    "\x82\xbb\x82\xcc\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xcd\x91\xb6\x8d\xdd\x82\xb5\x82\xdc\x82"
    "\xb9\x82\xf1\x81\x42";
const std::string kWrongTag =
    "\x97\xa7\x91\xcc\x83\x89\x81\x5b\x83\x81\x83\x93\x97\x70\x82\xcc\x83\x66\x81\x5b\x83\x5e\x83"
    "\x74\x83\x40\x83\x43\x83\x8b\x82\xc5\x82\xcd\x82\xa0\x82\xe8\x82\xdc\x82\xb9\x82\xf1\x81\x42";
const std::string kCannotSolve = "\x89\xf0\x82\xaf\x82\xdc\x82\xb9\x82\xf1";
const std::string kNoSolution = "\x89\xf0\x82\xaa\x91\xb6\x8d\xdd\x82\xb5\x82\xdc\x82\xb9\x82\xf1";

using support::Message;

// Types the scripted names at the prompt, records what the run does on the
// screen, and ends the run (as a closed window would) once the script is used up.
class ScriptedConsole : public support::RecordingConsole {
 public:
  explicit ScriptedConsole(std::vector<std::string> typed) : typed_(std::move(typed)) {}

  std::string ReadLine() override {
    calls.push_back("read");
    if (on_read) on_read(next_);
    if (next_ == typed_.size()) common::EndRun();
    return typed_[next_++];
  }

  // Looks at the working directory when a name is asked for; given how many
  // names have been typed so far.
  std::function<void(std::size_t)> on_read;

  // The user closes the window while the analysis runs: the backend runs the
  // end-of-run hook and the next message check ends the run.
  bool close_during_analysis = false;
  // A file that someone else removes while the analysis runs (at its first
  // message check).
  std::string removed_during_analysis;

 protected:
  void ProcessMessages() override {
    if (!removed_during_analysis.empty()) {
      std::filesystem::remove(removed_during_analysis);
      removed_during_analysis.clear();
    }
    if (!close_during_analysis) return;
    RunEndOfRunHook();
    common::EndRun();
  }

 private:
  std::vector<std::string> typed_;
  std::size_t next_ = 0;
};

const fs::path kCase = fs::path(SPFRAME_TEST_DATA) / "conformance" / "tiny-cantilever-x";
const char* const kOutputs[] = {"fem.txt", "femprt.txt", "femrot.txt", "femkek.txt"};

class MainProcedureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::copy_file(kCase / "model.spf", "model.spf");
    const std::string model = FileBytes("model.spf");
    Write("lower.spf", "spf" + model.substr(3));
    Write("longer.spf", "SPFX" + model.substr(3));
    std::string lf = model;
    lf.erase(std::remove(lf.begin(), lf.end(), '\r'), lf.end());
    Write("lf.spf", lf);
    Write("a(1).spf", model);
    Write("empty.spf", "");
    Write("truncated.spf", model.substr(0, model.size() / 2));
  }
  static void Write(const char* name, const std::string& text) {
    std::ofstream(name, std::ios::binary) << text;
  }
  static void ExpectCompleteOutputs() {
    for (const char* name : kOutputs) {
      EXPECT_EQ(FileBytes(name), FileBytes(kCase / "expected" / name)) << name;
    }
  }
  static void ExpectNoOutputs() {
    for (const char* name : kOutputs) EXPECT_FALSE(fs::exists(name)) << name;
  }

  support::ScratchDirectory scratch_{"main"};
};

TEST_F(MainProcedureTest, TitleAndPromptAreWrittenAsTheScreenShowsThem) {
  ScriptedConsole console({"nothere.spf"});
  RunMainProcedure(console);
  const std::vector<std::string> prompt = {
      "locate 10,10", "colour 5",
      "text "
      "\x83\x66\x81\x5b\x83\x5e\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xf0\x93\xfc\x97\xcd\x82\xb5"
      "\x82\xc4\x89\xba\x82\xb3\x82\xa2\x28\x8a\x67\x92\xa3\x8e\x71\x8b\xa4\x29\x81\x46",
      "colour 7", "read"};
  std::vector<std::string> want = {
      "locate 6,2",
      "colour 6",
      "text "
      "\x97\x4c\x8c\xc0\x97\x76\x91\x66\x96\x40\x82\xc9\x82\xe6\x82\xe9\x8d\x9c\x91\x67\x8d\x5c"
      "\x91\xa2\x82\xcc\x89\xf0\x90\xcd |",
      "locate 6,4",
      "colour 3",
      "text \x82\x52\x81\x46\x97\xa7\x91\xcc\x83\x89\x81\x5b\x83\x81\x83\x93 |"};
  want.insert(want.end(), prompt.begin(), prompt.end());
  want.insert(want.end(), prompt.begin(), prompt.end());  // the prompt again after 63
  EXPECT_EQ(console.calls, want);
  EXPECT_EQ(console.messages, (std::vector<Message>{{kCaption, kNoSuchFile, MessageIcon::Stop}}));
  EXPECT_EQ(console.closed, 1);
}

TEST_F(MainProcedureTest, RunsEndAsThePromptAnswersDecide) {
  struct Case {
    const char* name;
    std::vector<std::string> typed;
    std::vector<Message> messages;
    bool complete;  // the four files as the analysis writes them; otherwise none
  };
  const Message missing{kCaption, kNoSuchFile, MessageIcon::Stop};
  const Message wrong_tag{kCaption, kWrongTag, MessageIcon::Exclamation};
  const Message cannot_solve{kCaption, kCannotSolve, MessageIcon::Stop};
  const Case cases[] = {
      {"a valid model", {"model.spf"}, {}, true},
      {"missing, then valid", {"nothere.spf", "model.spf"}, {missing}, true},
      {"missing folder, then valid", {"nofolder/model.spf", "model.spf"}, {missing}, true},
      {"wrong tag, missing, valid",
       {"lower.spf", "nothere.spf", "model.spf"},
       {wrong_tag, missing},
       true},
      {"lower-case tag", {"lower.spf"}, {wrong_tag}, false},
      {"tag with more characters", {"longer.spf"}, {wrong_tag}, false},
      {"lines ending in LF alone", {"lf.spf"}, {wrong_tag}, false},
      {"empty name", {"", "model.spf"}, {cannot_solve}, false},
      {"name with an option field", {"a(1).spf", "model.spf"}, {cannot_solve}, false},
      {"empty file", {"empty.spf", "model.spf"}, {cannot_solve}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* name : kOutputs) fs::remove(name);
    ScriptedConsole console(c.typed);
    RunMainProcedure(console);
    EXPECT_EQ(console.messages, c.messages);
    EXPECT_EQ(console.closed, 1);
    if (c.complete) {
      ExpectCompleteOutputs();
    } else {
      ExpectNoOutputs();
    }
  }
}

// An output file from an earlier run is never overwritten: the run ends with
// "解けません" and the files created before it hold only the closing 1A.
TEST_F(MainProcedureTest, ExistingOutputFileEndsTheRunAndStaysAsItWas) {
  for (std::size_t existing = 0; existing < 4; ++existing) {
    SCOPED_TRACE(kOutputs[existing]);
    for (const char* name : kOutputs) fs::remove(name);
    Write(kOutputs[existing], "earlier run\r\n\x1a");
    ScriptedConsole console({"model.spf"});
    RunMainProcedure(console);
    EXPECT_EQ(console.messages,
              (std::vector<Message>{{kCaption, kCannotSolve, MessageIcon::Stop}}));
    // Creation order: fem.txt, femprt.txt, femrot.txt, femkek.txt.
    for (std::size_t i = 0; i < 4; ++i) {
      if (i == existing) {
        EXPECT_EQ(FileBytes(kOutputs[i]), "earlier run\r\n\x1a");
      } else if (i < existing) {
        EXPECT_EQ(FileBytes(kOutputs[i]), "\x1a") << kOutputs[i];
      } else {
        EXPECT_FALSE(fs::exists(kOutputs[i])) << kOutputs[i];
      }
    }
  }
}

TEST_F(MainProcedureTest, FailureInTheModelKeepsTheCreatedFiles) {
  ScriptedConsole console({"truncated.spf"});
  RunMainProcedure(console);
  EXPECT_EQ(console.messages, (std::vector<Message>{{kCaption, kCannotSolve, MessageIcon::Stop}}));
  for (const char* name : kOutputs) EXPECT_EQ(FileBytes(name), "\x1a") << name;
}

TEST_F(MainProcedureTest, InconsistentSystemEndsWithItsOwnMessage) {
  fs::copy_file(fs::path(SPFRAME_TEST_DATA) / "conformance" / "inconsistent-axial" / "model.spf",
                "inconsistent.spf");
  ScriptedConsole console({"inconsistent.spf"});
  RunMainProcedure(console);
  EXPECT_EQ(console.messages,
            (std::vector<Message>{{kCaption, kNoSolution, MessageIcon::Exclamation}}));
  EXPECT_EQ(FileBytes("femkek.txt"), "\x1a");
  EXPECT_EQ(console.closed, 1);
}

// A work file that has gone when it is opened again for input (63) leads back to
// the prompt like a missing data file, every channel closed. The next pass then
// finds the output files of the interrupted run and ends at the first of them
// (64), which keeps what the interrupted run wrote.
TEST_F(MainProcedureTest, WorkFileMissingAtReadBackLeadsBackToThePrompt) {
  ScriptedConsole console({"model.spf", "model.spf"});
  console.removed_during_analysis = "femrot.txt";
  std::string femkek_at_second_prompt;
  console.on_read = [&](std::size_t typed) {
    if (typed == 1) femkek_at_second_prompt = FileBytes("femkek.txt");
  };
  RunMainProcedure(console);
  EXPECT_EQ(console.messages, (std::vector<Message>{{kCaption, kNoSuchFile, MessageIcon::Stop},
                                                    {kCaption, kCannotSolve, MessageIcon::Stop}}));
  EXPECT_EQ(std::count(console.calls.begin(), console.calls.end(), "read"), 2);
  EXPECT_EQ(console.closed, 1);
  EXPECT_FALSE(fs::exists("femrot.txt"));
  EXPECT_EQ(FileBytes("fem.txt"), FileBytes(kCase / "expected" / "fem.txt"));
  EXPECT_EQ(FileBytes("femprt.txt"), FileBytes(kCase / "expected" / "femprt.txt"));
  // The displacement section, closed by the trap before the member section began.
  const std::string complete = FileBytes(kCase / "expected" / "femkek.txt");
  const std::string members = "\x8a\x65\x95\x94\x8d\xde\x82\xcc\x89\x9e\x97\xcd";  // "各部材の応力"
  EXPECT_EQ(FileBytes("femkek.txt"), complete.substr(0, complete.find(members)) + "\x1a");
  EXPECT_EQ(femkek_at_second_prompt, FileBytes("femkek.txt")) << "closed before the prompt";
}

// Closing the window during the analysis ends the run without a message; the
// files keep what had been written (here the first member's two blocks).
TEST_F(MainProcedureTest, ClosingTheConsoleDuringTheAnalysisKeepsTheFiles) {
  ScriptedConsole console({"model.spf"});
  console.close_during_analysis = true;
  RunMainProcedure(console);
  EXPECT_TRUE(console.messages.empty());
  EXPECT_EQ(console.closed, 1);
  for (const char* name : {"femprt.txt", "femrot.txt"}) {
    const std::string text = FileBytes(name);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 13) << name;
    EXPECT_EQ(text.back(), '\x1a') << name;
  }
  EXPECT_EQ(FileBytes("fem.txt"), "\x1a");
}

}  // namespace
}  // namespace analysis

// Without the dump (the companion's --no-dump) "fem.txt" holds only its 1A;
// the other three files, the screen and the messages are those of a run with
// it, in the dense and in the profile form.
TEST(MainProcedureWithoutDump, LeavesFemTxtEmptyAndEverythingElseAsItWas) {
  const std::string model = support::FrameModelText({2, 2, 3});
  for (const bool dense : {true, false}) {
    SCOPED_TRACE(dense ? "dense" : "profile");
    analysis::AnalysisOptions with;
    with.dense = dense;
    analysis::AnalysisOptions without = with;
    without.stiffness_dump = false;
    const support::WholeRun want = support::RunWhole(model, with);
    const support::WholeRun got = support::RunWhole(model, without);
    ASSERT_TRUE(want.messages.empty());
    EXPECT_GT(want.files[0].size(), 1u);
    EXPECT_EQ(got.files[0], "\x1a");
    for (std::size_t f = 1; f < 4; ++f) EXPECT_TRUE(got.files[f] == want.files[f]) << f;
    EXPECT_EQ(got.calls, want.calls);
    EXPECT_EQ(got.messages, want.messages);
  }
}
