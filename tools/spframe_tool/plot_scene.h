#pragma once

// What a picture of the frame shows, in structure coordinates (m), before any
// projection: the members, the deformed shape, a force diagram per member, the
// supports and the loads. Plain data, so that it is tested without painting.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "analysis/model/frame_model.h"
#include "spframe_tool/report_reader.h"

namespace tool {

using Point3 = std::array<double, 3>;

enum class Diagram { None, MomentY, MomentZ, Axial };

struct PlotOptions {
  bool deformed = true;             // when a report is there
  std::optional<double> scale;      // deformation scale; default: largest = kDeformedShare
  Diagram diagram = Diagram::None;  // needs a report
  bool node_numbers = true;
  bool member_numbers = true;
};

// The largest translation is drawn as this share of the frame's size; the largest
// diagram ordinate and the longest load arrow likewise.
inline constexpr double kDeformedShare = 0.1;
inline constexpr double kDiagramShare = 0.08;
inline constexpr double kArrowShare = 0.12;

struct PlotMember {
  std::int32_t number = 0;
  std::int32_t i = 0, j = 0;  // node indices into PlotScene::nodes (0-based)
  // The diagram's outline: the member's ends and the two ordinates at them
  // (end i + ordinate, end j + ordinate), empty when no diagram is drawn.
  std::vector<Point3> diagram;
  double diagram_i = 0, diagram_j = 0;  // the values at the two ends
};

struct PlotNode {
  std::int32_t number = 0;
  Point3 at{};
  Point3 moved{};  // the deformed position
  std::array<bool, 6> restrained{};
  Point3 force{};   // t
  Point3 moment{};  // t m
};

struct PlotScene {
  std::string title;
  std::vector<PlotNode> nodes;
  std::vector<PlotMember> members;
  double size = 1;  // the frame's largest extent (m), 1 for a single point
  bool deformed = false;
  double scale = 0;                // deformation scale (m drawn per m moved)
  double largest_translation = 0;  // cm
  std::int32_t largest_translation_node = 0;
  Diagram diagram = Diagram::None;
  double diagram_scale = 0;  // m drawn per t or t m
  double largest_diagram = 0;
  std::int32_t largest_diagram_member = 0;
  double force_scale = 0, moment_scale = 0;  // m of arrow per t, per t m
  PlotOptions options;
};

// `report` null: the frame alone. The diagram takes the member end forces as
// the report gives them: the internal moment is -M at end i and +M at end j
// (linear between, no member loads), the axial force -N at end i (tension
// positive); it is drawn along member axis z for My and the axial force, along
// y for Mz.
PlotScene BuildScene(const analysis::FrameModel& model, const Report* report,
                     const PlotOptions& options, const std::string& title);

// A deformation scale rounded down to 1, 2 or 5 times a power of ten: 347 gives 200.
double RoundScale(double scale);

}  // namespace tool
