#pragma once

// The report of a finished run, "femkek.txt": the displacement of every degree
// of freedom that has a line (free unknowns have none) and the end forces of
// every member in member axes. It is checked against the model it belongs to.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/model/frame_model.h"
#include "spframe_tool/tool_error.h"

namespace tool {

// Components in report order: ux uy uz (cm) rx ry rz (rad); N Qy Qz (t) Mt My Mz (t m).
using Six = std::array<double, 6>;

struct ReportMember {
  float node_i = 0, node_j = 0;  // as the block names them
  std::array<Six, 2> end{};      // [0] end i, [1] end j: forces the nodes exert on the member
};

struct Report {
  std::vector<Six> displacement;              // [node - 1]
  std::vector<std::array<bool, 6>> reported;  // [node - 1]: the line is there
  std::vector<ReportMember> members;          // [member - 1]
};

// A report that ends early: the run did not finish (a failed run leaves its
// report holding the closing byte alone).
class TruncatedReport : public InputError {
 public:
  using InputError::InputError;
};

// Reads the report's text (CP932, CR LF or LF). InputError, naming `path`, for a
// line that is not the report's, a report that ends early (truncated), and one
// that belongs to another model (a node beyond the model's, another member count
// or other end nodes).
Report ReadReport(std::string_view bytes, const analysis::FrameModel& model,
                  const std::string& path);

// Reads the report file of a run; InputError when it is missing.
Report LoadReport(const std::string& path, const analysis::FrameModel& model);

}  // namespace tool
