// Every number in the expected output of the conformance cases, read back and
// written again, must give the same text: a decimal of at most 15 significant
// digits comes back from its nearest double unchanged, so these files check the
// layout rules of the print form and the patterns against real output.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "textio/number_text.h"

namespace {

namespace fs = std::filesystem;

// Binary mode keeps the line ends as stored, so the stripping below works alike on every platform.
// Empty lines are dropped, since they hold no number to compare.
std::vector<std::string> ReadLines(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  std::vector<std::string> lines;
  std::string line;
  std::istringstream text(buffer.str());
  while (std::getline(text, line)) {
    // The carriage return goes first, so that a 0x1A byte standing before it is reached too. A
    // line holding nothing but that byte becomes empty and is skipped.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line.back() == '\x1a') line.pop_back();
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

// Keeps empty items and all blanks: "a,,b" gives "a", "" and "b", and a line without a comma gives
// itself. The tests compare items character for character.
std::vector<std::string> SplitOnCommas(const std::string& line) {
  std::vector<std::string> items;
  std::size_t start = 0;
  for (std::size_t comma; (comma = line.find(',', start)) != std::string::npos;) {
    items.push_back(line.substr(start, comma - start));
    start = comma + 1;
  }
  items.push_back(line.substr(start));
  return items;
}

// Works on its own copy, so the caller still has the original item to compare with. strtod takes E
// but not D as exponent letter and skips leading blanks, so "%-1.2345D+003" is read as "
// -1.2345E+003", which is -1234.5.
double ReadBack(std::string text) {
  for (char& c : text) {
    if (c == 'D' || c == '%') c = c == 'D' ? 'E' : ' ';
  }
  return std::strtod(text.c_str(), nullptr);
}

std::vector<fs::path> ExpectedFiles(const std::string& name) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(fs::path(SPFRAME_TEST_DATA) / "conformance")) {
    // A case with files made before the run expects those files unchanged.
    if (fs::exists(entry.path() / "pre")) continue;
    const fs::path file = entry.path() / "expected" / name;
    if (fs::exists(file)) files.push_back(file);
  }
  return files;
}

TEST(NumberRoundTrip, WorkFilesHoldDoublePrintForms) {
  int checked = 0;
  for (const char* name : {"femprt.txt", "femrot.txt"}) {
    for (const fs::path& file : ExpectedFiles(name)) {
      SCOPED_TRACE(file.string());
      for (const std::string& line : ReadLines(file)) {
        for (const std::string& item : SplitOnCommas(line)) {
          ASSERT_EQ(textio::PrintForm(ReadBack(item)), item);
          ++checked;
        }
      }
    }
  }
  // Without this, a run that found no files would pass with nothing compared.
  EXPECT_GT(checked, 0) << "no conformance files found";
}

TEST(NumberRoundTrip, StiffnessDumpHoldsShortExponentFields) {
  const textio::NumberPattern pattern("##.##^^^^");
  int checked = 0;
  for (const fs::path& file : ExpectedFiles("fem.txt")) {
    SCOPED_TRACE(file.string());
    for (const std::string& line : ReadLines(file)) {
      for (const std::string& item : SplitOnCommas(line)) {
        std::string out;
        pattern.Append(ReadBack(item), out);
        ASSERT_EQ(out, item);
        ++checked;
      }
    }
  }
  EXPECT_GT(checked, 0) << "no conformance files found";
}

TEST(NumberRoundTrip, ReportHoldsLongExponentFieldsAfterItsLabels) {
  const textio::NumberPattern pattern("##.####^^^^");
  int checked = 0;
  for (const fs::path& file : ExpectedFiles("femkek.txt")) {
    SCOPED_TRACE(file.string());
    for (const std::string& line : ReadLines(file)) {
      const std::size_t letter = line.rfind('D');
      // Skips lines without a full field: seven characters before the last D and at least three
      // after it. The subtraction below is unsigned and would wrap for a smaller position.
      if (letter == std::string::npos || letter < 7 || line.size() - letter < 4) continue;
      std::size_t start = letter - 7;
      // A % in front belongs to the item, so the pattern has to write it as well.
      if (start > 0 && line[start - 1] == '%') --start;
      const std::string item = line.substr(start);
      std::string out;
      pattern.Append(ReadBack(item), out);
      ASSERT_EQ(out, item) << line;
      ++checked;
    }
  }
  EXPECT_GT(checked, 0) << "no conformance files found";
}

}  // namespace
