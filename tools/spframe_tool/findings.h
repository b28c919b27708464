#pragma once

// Findings of the model check: where (line and field, 1-based; 0 when the
// finding is about the file or the whole model), how bad, and what.

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

namespace tool {

// error: the run fails or the frame is a mechanism under its loads; warning:
// probably a typing mistake, or a text the run reads differently than it looks;
// note: worth knowing, nothing wrong (an unloaded direction no member holds).
enum class Severity { Note, Warning, Error };

struct Finding {
  Severity severity = Severity::Error;
  std::size_t line = 0;
  std::size_t field = 0;
  std::string message;
};

const char* SeverityName(Severity severity);

// The findings as an aligned table: LINE FIELD SEVERITY MESSAGE.
void PrintFindings(std::ostream& out, const std::vector<Finding>& findings);

bool HasError(const std::vector<Finding>& findings);

}  // namespace tool
