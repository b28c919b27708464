/*
 * Prints check findings as an aligned table and tells whether any of them is an error. The table
 * keeps the order of the vector.
 */
#include "spframe_tool/findings.h"

#include <iomanip>

namespace tool {

const char* SeverityName(Severity severity) {
  switch (severity) {
    case Severity::Note:
      return "note";
    case Severity::Warning:
      return "warning";
    case Severity::Error:
      return "error";
  }
  // Reached only by a value outside the enumeration; it is then reported as the worst severity.
  return "error";
}

void PrintFindings(std::ostream& out, const std::vector<Finding>& findings) {
  // Unlike setw, std::left stays in force on the stream, so each row sets std::right again at its
  // end for the number columns of the next.
  out << std::setw(6) << "LINE" << std::setw(7) << "FIELD"
      << "  " << std::left << std::setw(9) << "SEVERITY"
      << "MESSAGE" << std::right << "\n";
  for (const Finding& f : findings) {
    out << std::setw(6) << (f.line == 0 ? "-" : std::to_string(f.line)) << std::setw(7)
        << (f.field == 0 ? "-" : std::to_string(f.field)) << "  " << std::left << std::setw(9)
        << SeverityName(f.severity) << f.message << std::right << "\n";
  }
}

// Warnings and notes do not count, and an empty list gives false.
bool HasError(const std::vector<Finding>& findings) {
  for (const Finding& f : findings) {
    if (f.severity == Severity::Error) return true;
  }
  return false;
}

}  // namespace tool
