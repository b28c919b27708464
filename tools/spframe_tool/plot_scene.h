#pragma once

// What a picture of the frame shows, in structure coordinates (m), before any
// projection: the members, the deformed shape, the member forces a diagram is
// drawn from, the supports and the loads. Plain data, so that it is tested
// without painting.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "analysis/model/frame_model.h"
#include "spframe_tool/member_axes.h"
#include "spframe_tool/member_loads.h"
#include "spframe_tool/model_part.h"
#include "spframe_tool/report_reader.h"

namespace tool {

using Point3 = std::array<double, 3>;

// The member force a diagram shows. MomentY and MomentZ, ShearY and ShearZ
// name a member axis; Moment and Shear take, member by member, the bending plane
// the view shows (the plane whose normal is nearest the view's direction).
enum class Diagram { None, MomentY, MomentZ, Axial, Moment, ShearY, ShearZ, Shear };

struct StateExtras;

struct PlotOptions {
  bool deformed = true;             // when a report is there
  std::optional<double> scale;      // deformation scale; default: largest = kDeformedShare
  Diagram diagram = Diagram::None;  // needs a report
  bool node_numbers = true;
  bool member_numbers = true;
  bool values = true;  // on loads, diagrams and bar forces
  bool loads = true;
  PartSelection part;
  // Results other than a run's (a study's case, combination or envelope);
  // null for a run's report.
  const StateExtras* extras = nullptr;
};

// What a study's state adds to a report: its own nodal loads, the internal
// forces at stations along each member (member loads make them other than
// linear), and for an envelope the smallest end values beside the largest.
struct StateExtras {
  std::string name;              // "ULS1: gravity"
  std::vector<Six> nodal_loads;  // by node - 1, t and t m; nodes beyond: none
  std::vector<std::vector<std::pair<double, Six>>> stations;  // by member - 1; x (m) from end i
  std::vector<std::vector<MemberLoad>> member_loads;          // by member - 1, member axes
  bool envelope = false;
  std::vector<std::array<Six, 2>> low;  // by member - 1: the envelope's smallest end forces
  // By member - 1: the envelope's smallest internal forces along the member,
  // as `stations` holds its largest; empty: the ends only.
  std::vector<std::vector<std::pair<double, Six>>> low_stations;
};

// The largest translation is drawn as this share of the frame's size; the largest
// diagram ordinate and the longest load arrow likewise. A diagram's largest
// ordinate is also kept within kDiagramMemberShare of the typical (median)
// member length, so that the bands of neighbouring members stay apart.
inline constexpr double kDeformedShare = 0.1;
inline constexpr double kDiagramShare = 0.08;
inline constexpr double kDiagramMemberShare = 0.3;
inline constexpr double kArrowShare = 0.12;

// The components of a member force, in report order: N Qy Qz Mt My Mz.
enum Component { kN = 0, kQy = 1, kQz = 2, kMt = 3, kMy = 4, kMz = 5 };

struct PlotMember {
  std::int32_t number = 0;
  std::int32_t i = 0, j = 0;  // node indices into PlotScene::nodes (0-based)
  Axes axes{};
  // The internal forces at the two ends, as on the cut face of the part from
  // end i: -F(i) and +F(j) of the report; tension positive; linear between (no
  // member loads). Zero without a report.
  Six at_i{}, at_j{};
  // Along the member, when a study gives them: x (m) from end i and the
  // internal forces there, in the same sense; empty: linear between the ends.
  std::vector<std::pair<double, Six>> stations;
  // A study's loads along the member, in member axes.
  std::vector<MemberLoad> loads;
  // An envelope's smallest values at the ends (the largest are at_i, at_j),
  // and along the member when the study gives them.
  bool has_low = false;
  Six low_i{}, low_j{};
  std::vector<std::pair<double, Six>> low_stations;
  // The outline of a diagram drawn along one member axis (MomentY, MomentZ,
  // ShearY, ShearZ, Axial): the member's ends and the two ordinates at them
  // (end i, end j, then the ordinates from end j back to end i); empty otherwise.
  std::vector<Point3> diagram;
  double diagram_i = 0, diagram_j = 0;  // the values at the two ends
};

struct PlotNode {
  std::int32_t number = 0;
  bool shown = true;  // in the part the picture shows
  Point3 at{};
  Point3 moved{};  // the deformed position
  std::array<bool, 6> restrained{};
  Point3 force{};   // t
  Point3 moment{};  // t m
};

struct PlotScene {
  std::string title;
  std::string part;  // the selection, "" for the whole model
  std::vector<PlotNode> nodes;
  std::vector<PlotMember> members;  // the members shown
  double size = 1;                  // the shown part's largest extent (m), 1 for a single point
  double member_length = 1;         // the median length of the shown members (m)
  bool deformed = false;
  double scale = 0;                // deformation scale (m drawn per m moved)
  double largest_translation = 0;  // cm
  std::int32_t largest_translation_node = 0;
  Diagram diagram = Diagram::None;
  double diagram_scale = 0;  // m drawn per t or t m
  double largest_diagram = 0;
  std::int32_t largest_diagram_member = 0;
  double force_scale = 0, moment_scale = 0;  // m of arrow per t, per t m
  double line_load_scale = 0;                // m of arrow per t/m
  PlotOptions options;
};

// `report` null: the frame alone. The diagram takes the member end forces as
// the report gives them: the internal moment is -M at end i and +M at end j
// (linear between, no member loads), the axial force -N at end i (tension
// positive). A moment is drawn on the tension side: My along +z, Mz along -y;
// a shear Qy along y, Qz along z; the axial force along z. InputError when the
// part selects nothing.
PlotScene BuildScene(const analysis::FrameModel& model, const Report* report,
                     const PlotOptions& options, const std::string& title);

// One member's diagram as a view shows it: the component, the member axis it
// is drawn along (1 y, 2 z) with the sign, and the outline as in PlotMember
// (for an envelope, `low_outline` the smallest values'); the values at the
// ends, and the largest in magnitude between them (at a station of a study)
// with its place (`inside`).
struct MemberDiagram {
  int component = kMy;
  std::size_t axis = 2;
  double direction = 1;
  std::vector<Point3> outline, low_outline;
  double at_i = 0, at_j = 0, low_i = 0, low_j = 0;
  bool inside = false;
  double inside_value = 0;
  Point3 inside_at{};
};

// `normal` points from the frame towards the viewer of the view.
MemberDiagram DiagramInView(const PlotScene& scene, const PlotMember& member, const Point3& normal);

// The component a fixed diagram shows, or -1 for None and the ones by view.
int FixedComponent(Diagram diagram);

// A deformation scale rounded down to 1, 2 or 5 times a power of ten: 347 gives 200.
double RoundScale(double scale);

}  // namespace tool
