// The displacement section of the report and the free-unknown terms on the
// console, from systems in the state the solver leaves them.

#include "analysis/reports/displacement_report.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "analysis/channels.h"
#include "analysis/solve.h"
#include "analysis/system/solver.h"
#include "support/fake_consoles.h"
#include "support/file_bytes.h"
#include "support/phase_polls.h"
#include "support/scratch_directory.h"

namespace {

namespace fs = std::filesystem;
using analysis::AugmentedSystem;

using support::RecordingConsole;

fs::path Fixture(const char* name) {
  return fs::path(SPFRAME_TEST_DATA) / "displacement_report" / name / "femkek.txt";
}

// Writes the report of S into a fresh working directory and returns the file.
class ReportRun {
 public:
  std::string Report(AugmentedSystem& s, RecordingConsole& console) {
    textio::TextFileTable files;
    files.OpenOutput(analysis::kReportChannel, "femkek.txt");
    analysis::ReportDisplacements(s, files, console);
    files.CloseAll();
    return support::FileBytes(scratch_.Path() / "femkek.txt");
  }

 private:
  support::ScratchDirectory scratch_{"displacements"};
};

TEST(ReportDisplacements, FreeUnknownShowsItsTermOnTheConsoleOnly) {
  // x1 + x2 = 2 twice: x1 = 2 - 1 x(2), x2 free.
  AugmentedSystem s;
  s.CreateProfile(2);
  for (int e = 1; e <= 2; ++e) {
    s.Cell(1, e) = 1.0;
    s.Cell(2, e) = 1.0;
    s.Cell(3, e) = 2.0;
  }
  RecordingConsole console;
  support::QuietPoll poll;
  const analysis::Ranks ranks = analysis::Solve(s, poll);
  ASSERT_EQ(ranks.rank, ranks.augmented_rank);
  ReportRun run;
  EXPECT_EQ(run.Report(s, console), support::FileBytes(Fixture("free-unknown")));
  const std::vector<std::string> expected = {"colour 7", "text -",   "text (",      "text    1.000",
                                             "text )*",  "colour 5", "text x( 2 )", "colour 7"};
  EXPECT_EQ(console.calls, expected);
}

TEST(ReportDisplacements, LabelsThresholdAndSignsOfTerms) {
  AugmentedSystem s;
  s.CreateProfile(12);
  for (int d = 1; d <= 12; ++d) s.Cell(d, d) = 1.0;
  s.Cell(5, 5) = 0.0;  // free unknown: no line
  const double threshold = 1.000000013351432e-10;
  s.Cell(13, 1) = 9e-11;
  s.Cell(13, 2) = threshold;
  s.Cell(13, 3) = -9.99e-11;
  s.Cell(13, 4) = -2.5;
  s.Cell(13, 5) = 7.0;
  s.Cell(13, 7) = 1.5;
  s.Cell(13, 12) = 3e-3;
  s.Cell(5, 1) = 2.0;   // x1 = 0 - 2 x(5)
  s.Cell(5, 4) = -0.5;  // x4 = -2.5 + 0.5 x(5)
  RecordingConsole console;
  ReportRun run;
  EXPECT_EQ(run.Report(s, console), support::FileBytes(Fixture("twelve-dofs")));
  const std::vector<std::string> expected = {
      "colour 7",      "text -",      "text (",   "text    2.000", "text )*",
      "colour 5",      "text x( 5 )", "colour 7", "text +",        "text (",
      "text    0.500", "text )*",     "colour 5", "text x( 5 )",   "colour 7"};
  EXPECT_EQ(console.calls, expected);

  // Tiny values are cleared in the system itself; the rest is left alone.
  EXPECT_EQ(s(13, 1), 0.0);
  EXPECT_EQ(s(13, 2), threshold);
  EXPECT_EQ(s(13, 3), 0.0);
  EXPECT_EQ(s(13, 5), 7.0);
}

TEST(ReportDisplacements, TermsComeOnlyFromCoefficientsAfterTheDiagonal) {
  // Residues below the pivots (S(1, 3), S(2, 3)) are never terms, so the last
  // equation shows none. A coefficient too wide for "####.###" shows "%" and
  // its double print form: 1234567.5 as a float would read "% 1.23457E+06".
  AugmentedSystem s;
  s.CreateProfile(3);
  for (int d = 1; d <= 3; ++d) s.Cell(d, d) = 1.0;
  s.Cell(2, 1) = 1234567.5;
  s.Cell(3, 1) = -0.25;
  s.Cell(1, 3) = 0.5;
  s.Cell(2, 3) = -1e-17;
  RecordingConsole console;
  ReportRun run;
  run.Report(s, console);
  const std::vector<std::string> expected = {
      "colour 7",      "text -",      "text (",   "text % 1234567.5", "text )*",
      "colour 5",      "text x( 2 )", "colour 7", "text +",           "text (",
      "text    0.250", "text )*",     "colour 5", "text x( 3 )",      "colour 7"};
  EXPECT_EQ(console.calls, expected);
}

}  // namespace
