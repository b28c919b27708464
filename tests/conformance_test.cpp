// Runs the program on every case folder and compares its four output files byte
// for byte. A case folder holds the model file(s), lines.txt (the lines typed at
// the prompt), README, an optional pre/ (files present before the run), expected/
// (the output files as they must be after the run; a file it lacks must not
// exist) and an optional screen.txt (UTF-8 lines that must appear, in this order,
// among the lines the stream console writes). Cases are the folders under
// tests/data/conformance/ and the folders directly under tests/data/ that hold
// lines.txt and expected/. The bundled examples are run the same way.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/file_bytes.h"

namespace {

namespace fs = std::filesystem;

const char* const kOutputFiles[] = {"fem.txt", "femprt.txt", "femrot.txt", "femkek.txt"};

bool IsCase(const fs::path& dir) {
  return fs::is_directory(dir) && fs::exists(dir / "lines.txt") &&
         fs::is_directory(dir / "expected");
}

std::vector<fs::path> FindCases() {
  std::vector<fs::path> cases;
  const fs::path data = SPFRAME_TEST_DATA;
  for (const fs::path& root : {data / "conformance", data}) {
    if (!fs::is_directory(root)) continue;
    for (const auto& entry : fs::directory_iterator(root)) {
      if (IsCase(entry.path())) cases.push_back(entry.path());
    }
  }
  std::sort(cases.begin(), cases.end());
  return cases;
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// The first line (1-based) at which the two texts differ, with both versions.
std::string FirstDifference(const std::string& want, const std::string& got) {
  const std::vector<std::string> a = SplitLines(want), b = SplitLines(got);
  for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
    const std::string x = i < a.size() ? a[i] : "<none>";
    const std::string y = i < b.size() ? b[i] : "<none>";
    if (x != y) {
      return "line " + std::to_string(i + 1) + "\n  expected: " + x + "\n  got:      " + y;
    }
  }
  return "same lines, different bytes (line ends or the closing 1A); sizes " +
         std::to_string(want.size()) + " and " + std::to_string(got.size());
}

// Each of the four files as expected/ holds it, byte for byte; a file that
// expected/ lacks must not exist.
void ExpectSameOutputs(const fs::path& expected, const fs::path& work) {
  for (const char* name : kOutputFiles) {
    SCOPED_TRACE(name);
    const bool want = fs::exists(expected / name);
    const bool got = fs::exists(work / name);
    if (!want) {
      EXPECT_FALSE(got) << name << " exists but must not";
      continue;
    }
    if (!got) {
      ADD_FAILURE() << name << " is missing";
      continue;
    }
    const std::string want_text = support::FileBytes(expected / name);
    const std::string got_text = support::FileBytes(work / name);
    if (want_text != got_text)
      ADD_FAILURE() << name << ": " << FirstDifference(want_text, got_text);
  }
}

class ConformanceTest : public ::testing::TestWithParam<fs::path> {
 protected:
  void SetUp() override {
    work_ = fs::temp_directory_path() /
            ("spframe-case-" + GetParam().filename().string() + "-" + std::to_string(::getpid()));
    fs::remove_all(work_);
    fs::create_directories(work_);
  }
  void TearDown() override { fs::remove_all(work_); }

  // Copies the inputs into the fresh directory and runs the program there with
  // lines.txt on standard input; returns what it wrote to standard output.
  std::string Run() {
    const fs::path& dir = GetParam();
    for (const auto& entry : fs::directory_iterator(dir)) {
      const std::string name = entry.path().filename().string();
      if (!entry.is_regular_file() || name == "lines.txt" || name == "README" ||
          name == "screen.txt")
        continue;
      fs::copy_file(entry.path(), work_ / name);
    }
    if (fs::is_directory(dir / "pre")) fs::copy(dir / "pre", work_, fs::copy_options::recursive);
    const std::string command = "cd '" + work_.string() +
                                "' && timeout 300 '" SPFRAME_BINARY "' < '" +
                                (dir / "lines.txt").string() + "' > screen.out 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return support::FileBytes(work_ / "screen.out");
  }

  fs::path work_;
};

TEST_P(ConformanceTest, OutputFilesMatchByteForByte) {
  const std::string screen = Run();
  ExpectSameOutputs(GetParam() / "expected", work_);
  if (fs::exists(GetParam() / "screen.txt")) {
    const std::vector<std::string> lines = SplitLines(screen);
    auto at = lines.begin();
    for (const std::string& want : SplitLines(support::FileBytes(GetParam() / "screen.txt"))) {
      at = std::find(at, lines.end(), want);
      if (at == lines.end()) {
        ADD_FAILURE() << "the screen lacks the line \"" << want << "\" (in order); it shows:\n"
                      << screen;
        break;
      }
      ++at;
    }
  }
}

// Guards the search itself: a wrong data path would otherwise pass with no case.
TEST(ConformanceCasesTest, SharedCasesAreFound) {
  const std::vector<fs::path> cases = FindCases();
  EXPECT_TRUE(std::any_of(cases.begin(), cases.end(),
                          [](const fs::path& p) { return p.filename() == "tiny-cantilever-x"; }));
}

INSTANTIATE_TEST_SUITE_P(Cases, ConformanceTest, ::testing::ValuesIn(FindCases()),
                         [](const ::testing::TestParamInfo<fs::path>& row) {
                           std::string name = row.param.filename().string();
                           for (char& c : name) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

}  // namespace

namespace {

// The bundled examples: examples/<name>.spf with the outputs of its run in
// examples/<name>-out/, kept in step with the program.
std::vector<std::string> FindExamples() {
  std::vector<std::string> names;
  const fs::path root = fs::path(SPFRAME_SOURCE_DIR) / "examples";
  if (!fs::is_directory(root)) return names;
  for (const auto& entry : fs::directory_iterator(root)) {
    if (entry.path().extension() != ".spf") continue;
    const std::string name = entry.path().stem().string();
    if (fs::is_directory(root / (name + "-out"))) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

class ExampleTest : public ::testing::TestWithParam<std::string> {};

TEST_P(ExampleTest, OutputsAreThoseOfTheProgram) {
  const fs::path root = fs::path(SPFRAME_SOURCE_DIR) / "examples";
  const std::string model = GetParam() + ".spf";
  const fs::path work = fs::temp_directory_path() /
                        ("spframe-example-" + GetParam() + "-" + std::to_string(::getpid()));
  fs::remove_all(work);
  fs::create_directories(work);
  fs::copy_file(root / model, work / model);
  const std::string command = "cd '" + work.string() + "' && printf '%s\\n' '" + model +
                              "' | timeout 300 '" SPFRAME_BINARY "' > /dev/null 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  ExpectSameOutputs(root / (GetParam() + "-out"), work);
  fs::remove_all(work);
}

TEST(ExampleCasesTest, PortalFrameIsBundled) {
  const std::vector<std::string> names = FindExamples();
  EXPECT_NE(std::find(names.begin(), names.end(), "portal"), names.end());
}

INSTANTIATE_TEST_SUITE_P(Examples, ExampleTest, ::testing::ValuesIn(FindExamples()),
                         [](const ::testing::TestParamInfo<std::string>& row) {
                           std::string name = row.param;
                           for (char& c : name) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

}  // namespace
