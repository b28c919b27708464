#pragma once

// The model check: everything in a model file that would make the run fail or
// mean something other than what was probably typed, with line and field.

#include <string_view>
#include <vector>

#include "spframe_tool/findings.h"

namespace tool {

// The most nodes a run can hold: its system of (6 N + 2)^2 doubles must stay
// within the 2^31 - 1 bytes a table may have (2,730 nodes).
bool WithinSizeLimit(float node_count);

// Whether the check ends with the mechanism check of the stiffness (a second or
// two on the largest frames); a finished run's report names the free directions
// itself.
enum class MechanismTest { Run, Skip };

// Checks a model file's bytes: text form (line ends, encoding), the fields as
// the analysis reads them, references between records, sections, and whether
// the frame is a mechanism under its supports.
std::vector<Finding> CheckModel(std::string_view file_bytes,
                                MechanismTest mechanism = MechanismTest::Run);

}  // namespace tool
