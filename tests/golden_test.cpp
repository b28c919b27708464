// Runs the program on the hand-checked golden models and compares the report
// with beam theory: tip deflections P L^3 / 3 E I, rotations P L^2 / 2 E I, the
// support reactions and end moments. The byte-for-byte comparison of the same
// cases is the conformance test's; this one says why those bytes are right.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "console/sjis.h"
#include "support/file_bytes.h"

namespace {

namespace fs = std::filesystem;

// The report's lines "label = value" (or "label＝value"), in order; a label that
// occurs at both member ends is told apart by its occurrence (0 for end i).
using Report = std::map<std::pair<std::string, int>, double>;

Report RunCase(const std::string& name) {
  const fs::path dir = fs::path(SPFRAME_TEST_DATA) / name;
  const fs::path work =
      fs::temp_directory_path() / ("spframe-golden-" + name + "-" + std::to_string(::getpid()));
  fs::remove_all(work);
  fs::create_directories(work);
  fs::copy_file(dir / "model.spf", work / "model.spf");
  const std::string command = "cd '" + work.string() + "' && '" SPFRAME_BINARY "' < '" +
                              (dir / "lines.txt").string() + "' > /dev/null 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0);
  std::istringstream text(console::Cp932ToUtf8(support::FileBytes(work / "femkek.txt")));
  fs::remove_all(work);
  Report report;
  std::map<std::string, int> seen;
  for (std::string line; std::getline(text, line);) {
    std::size_t at = line.find("＝");
    std::size_t width = std::string("＝").size();
    if (at == std::string::npos) {
      at = line.find('=');
      width = 1;
    }
    if (at == std::string::npos) continue;
    std::string label = line.substr(0, at);
    while (!label.empty() && label.front() == ' ') label.erase(0, 1);
    while (!label.empty() && label.back() == ' ') label.pop_back();
    std::string number = line.substr(at + width);
    for (char& c : number) {
      if (c == 'D') c = 'E';
    }
    report[{label, seen[label]++}] = std::strtod(number.c_str(), nullptr);
  }
  return report;
}

struct Expectation {
  const char* label;
  int occurrence;
  double value;
};

struct GoldenCase {
  const char* name;
  std::vector<Expectation> values;
};

// Section 1: A = 100 cm2, Iy = 8000 cm4, Iz = 3000 cm4, E = 2100 t/cm2.
constexpr double kE = 2100, kA = 100, kIy = 8000, kIz = 3000;

TEST(GoldenTest, ReportsAgreeWithBeamTheory) {
  const double L = 300, P = 2;
  const double H = 400;  // the column
  const std::vector<GoldenCase> cases = {
      {"golden-cantilever-x",
       {{"δx( 2)[cm]", 0, 5 * L / (kE * kA)},
        {"δy( 2)[cm]", 0, -P * L * L * L / (3 * kE * kIz)},
        {"θz( 2)[rad]", 0, -P * L * L / (2 * kE * kIz)},
        {"Ｎ[t]", 0, -5},
        {"Ｑy[t]", 0, P},
        {"Ｍz[t･m]", 0, P * L / 100},
        {"Ｎ[t]", 1, 5},
        {"Ｑy[t]", 1, -P},
        {"Ｍz[t･m]", 1, 0}}},
      {"golden-member-minus-x",
       {{"δy( 2)[cm]", 0, -P * L * L * L / (3 * kE * kIz)},
        {"θz( 2)[rad]", 0, P * L * L / (2 * kE * kIz)},
        {"Ｑy[t]", 0, -P},
        {"Ｍz[t･m]", 0, -P * L / 100}}},
      {"golden-column-z",
       {{"δx( 2)[cm]", 0, H * H * H / (3 * kE * kIy)},
        {"δy( 2)[cm]", 0, H * H * H / (3 * kE * kIz)},
        {"θx( 2)[rad]", 0, -H * H / (2 * kE * kIz)},
        {"θy( 2)[rad]", 0, H * H / (2 * kE * kIy)},
        {"Ｍy[t･m]", 0, -H / 100},
        {"Ｍz[t･m]", 0, -H / 100}}},
      {"golden-rotation-90",
       {{"δy( 2)[cm]", 0, -P * L * L * L / (3 * kE * kIy)},
        {"θz( 2)[rad]", 0, -P * L * L / (2 * kE * kIy)},
        {"Ｑz[t]", 0, -P},
        {"Ｍy[t･m]", 0, P * L / 100}}},
      {"golden-singular-terms",
       {{"θz( 1)[rad]", 0, -100 * L / (6 * kE * kIz)},
        {"θz( 2)[rad]", 0, 100 * L / (3 * kE * kIz)},
        {"Ｑy[t]", 0, 100 / L},
        {"Ｍz[t･m]", 1, 1}}},
  };
  for (const GoldenCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Report report = RunCase(c.name);
    ASSERT_FALSE(report.empty());
    for (const Expectation& e : c.values) {
      SCOPED_TRACE(std::string(e.label) + " #" + std::to_string(e.occurrence));
      const auto found = report.find({e.label, e.occurrence});
      ASSERT_NE(found, report.end());
      // The report prints five significant digits; values within 1E-6 of zero
      // are rounding residues of the single-precision force sums.
      EXPECT_NEAR(found->second, e.value, 6e-5 * std::fabs(e.value) + 1e-6);
    }
  }
}

}  // namespace
