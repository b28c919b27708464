// The command line: --help and --version answer and end without opening a
// console or touching a file; every other argument leaves the run as it was
// (here the stream console, fed the portal example's name).

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/version.h"
#include "support/file_bytes.h"
#include "support/program_run.h"
#include "support/scratch_directory.h"

namespace {

namespace fs = std::filesystem;

// An absolute source directory keeps this path valid from the scratch folder, where the tests use
// relative names.
const fs::path kExamples = fs::path(SPFRAME_SOURCE_DIR) / "examples";
// One list serves three checks: an answered request creates none of these, the usage text names
// each one, and a full run reproduces each one.
const std::vector<std::string> kOutputFiles = {"fem.txt", "femprt.txt", "femrot.txt", "femkek.txt"};

enum class Outcome { Usage, Version, Run };

struct Case {
  const char* name;
  std::vector<std::string> arguments;
  Outcome outcome;
};

// The rows pin down how arguments combine: {"--version", "--help"} expects Version because the
// first request decides, while {"--", "--help"} expects Run because the request comes after the
// separator.
const Case kCases[] = {
    {"no argument", {}, Outcome::Run},
    {"--version", {"--version"}, Outcome::Version},
    {"--help", {"--help"}, Outcome::Usage},
    {"a request after an ignored argument", {"portal.spf", "--help"}, Outcome::Usage},
    {"the first request wins", {"--version", "--help"}, Outcome::Version},
    {"nothing after -- is an option", {"--", "--help"}, Outcome::Run},
    {"an unknown option", {"--verbose"}, Outcome::Run},
    {"a short option", {"-h"}, Outcome::Run},
    {"a request in other letters", {"--Version"}, Outcome::Run},
    {"a file name", {"portal.spf"}, Outcome::Run},
};

// The working folder holds the portal model and the line that names it, so a
// run that goes ahead analyses it and one that does not leaves no file behind.
void PrepareFolder() {
  // copy_file throws when the target exists, so each call needs a fresh folder.
  fs::copy_file(kExamples / "portal.spf", "portal.spf");
  // The temporary stream is destroyed at the end of this statement, so the line is on disk before
  // the program is started.
  std::ofstream("typed.txt", std::ios::binary) << "portal.spf\n";
}

// Looks in the working folder, so it must be called while the scratch directory is still in place;
// a single file is enough for true.
bool AnyOutputFile() {
  for (const std::string& file : kOutputFiles) {
    if (fs::exists(file)) return true;
  }
  return false;
}

TEST(CommandLine, RequestsAnswerAndEndAndOtherArgumentsLeaveTheRunAsItWas) {
  for (const Case& row : kCases) {
    SCOPED_TRACE(row.name);
    support::ScratchDirectory dir("command-line");
    PrepareFolder();
    const support::ProgramRun run = support::RunProgram(SPFRAME_BINARY, row.arguments, "typed.txt");
    EXPECT_TRUE(run.ExitedWith(0)) << "status " << run.status;
    // Holds for every row, so an ignored argument such as --verbose must not cause a warning
    // either.
    EXPECT_EQ(run.err, "");
    switch (row.outcome) {
      case Outcome::Version:
        // Compares the whole output, so any console text before or after the version line fails
        // the row.
        EXPECT_EQ(run.out, std::string("spframe ") + common::kVersion + "\n");
        EXPECT_FALSE(AnyOutputFile());
        break;
      case Outcome::Usage:
        // rfind with position 0 can match only at the start, so 0 means the output begins with
        // this line and npos means it does not.
        EXPECT_EQ(run.out.rfind("Usage: spframe [--help | --version]\n", 0), 0u) << run.out;
        EXPECT_NE(run.out.find("使い方: spframe"), std::string::npos) << "no Japanese in UTF-8";
        for (const std::string& named : kOutputFiles) {
          EXPECT_NE(run.out.find(named), std::string::npos) << named;
        }
        EXPECT_NE(run.out.find("| spframe"), std::string::npos) << "no pipe example";
        EXPECT_FALSE(AnyOutputFile());
        break;
      case Outcome::Run:
        EXPECT_NE(run.out.find("有限要素法による骨組構造の解析"), std::string::npos) << run.out;
        for (const std::string& file : kOutputFiles) {
          // Byte equality with the stored results shows that the ignored argument changed nothing
          // in the analysis.
          EXPECT_EQ(support::FileBytes(file), support::FileBytes(kExamples / "portal-out" / file))
              << file;
        }
        break;
    }
  }
}

TEST(CommandLine, AnAnswerThatCannotBeWrittenEndsWithStatusOneAndSaysWhy) {
  for (const char* request : {"--help", "--version"}) {
    SCOPED_TRACE(request);
    support::ScratchDirectory dir("command-line-full");
    PrepareFolder();
    // On Linux every write to /dev/full fails with ENOSPC, so the answer cannot be delivered and
    // the reason has to appear on standard error.
    const support::ProgramRun run =
        support::RunProgram(SPFRAME_BINARY, {request}, "typed.txt", "/dev/full");
    EXPECT_TRUE(run.ExitedWith(1)) << "status " << run.status;
    EXPECT_EQ(run.err.rfind("spframe: ", 0), 0u) << run.err;
    EXPECT_FALSE(AnyOutputFile());
  }
}

}  // namespace
