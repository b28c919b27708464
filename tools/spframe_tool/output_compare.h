#pragma once

// An output file of a run against the one an archive holds, byte for byte:
// identical, or the first line where they part and the largest difference of
// the numbers on it. The files are read a block at a time, so a dump of
// gigabytes costs no more memory than a small one.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace tool {

enum class Comparison { Identical, Differs, NotInArchive, NotWritten, Unreadable };

const char* ComparisonName(Comparison kind);

struct FileComparison {
  Comparison kind = Comparison::Identical;
  std::size_t line = 0;           // 1-based, where the files part (Differs)
  std::string archived, now;      // that line of each, as UTF-8 without its line end
  std::optional<double> largest;  // the largest difference of the numbers on it
  std::string note;               // what else is worth saying (a file ends early, why unreadable)
};

// `archived` is the archive's file, `now` the one the run wrote.
FileComparison CompareOutputs(const std::string& archived, const std::string& now);

// The numbers on a line of an output file, in order: "δx( 2)[cm] = 2.4453D-01"
// gives 2 and 0.24453 (D marks the exponent as E does).
std::vector<double> NumbersOnLine(const std::string& cp932);

}  // namespace tool
