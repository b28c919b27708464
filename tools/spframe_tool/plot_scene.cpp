/*
 * Turns a frame model, and optionally an analysis report and a study's extras, into a PlotScene:
 * nodes, members, loads, deformed positions and diagram outlines in structure coordinates, before
 * any projection. BuildScene collects nodes and members first, then derives the frame size and
 * median member length, and from these the scales for arrows, displacements and diagrams. The
 * helpers pass results on through the scene itself, so their order matters. DiagramInView reads
 * the finished scene and can be called again for each viewing direction.
 */
#include "spframe_tool/plot_scene.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "common/arithmetic.h"
#include "spframe_tool/tool_error.h"

namespace tool {
namespace {

double Norm(const Point3& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }
double Dot(const Point3& a, const Point3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

Point3 Along(const Point3& from, const std::array<double, 3>& direction, double length) {
  return {from[0] + direction[0] * length, from[1] + direction[1] * length,
          from[2] + direction[2] * length};
}

// The longest edge of the box around the shown nodes, in the coordinates' unit. With no shown
// node, or with all of them at one point, the result is 1, so that lengths scaled by it never
// collapse to zero.
double FrameSize(const std::vector<PlotNode>& nodes) {
  bool any = false;
  Point3 low{}, high{};
  for (const PlotNode& n : nodes) {
    if (!n.shown) continue;
    for (std::size_t k = 0; k < 3; ++k) {
      // The first shown node sets both corners; starting from the zero-filled ones would pull the
      // origin into the box.
      low[k] = any ? std::min(low[k], n.at[k]) : n.at[k];
      high[k] = any ? std::max(high[k], n.at[k]) : n.at[k];
    }
    any = true;
  }
  const double size = std::max({high[0] - low[0], high[1] - low[1], high[2] - low[2]});
  return size > 0 ? size : 1;
}

// Needs scene.size to be set already, as the fallback for no members or a zero median. An even
// count takes the upper middle value: lengths 2, 3, 5 and 8 give 5.
double MedianLength(const PlotScene& scene) {
  std::vector<double> lengths;
  for (const PlotMember& m : scene.members) {
    const Point3& a = scene.nodes[static_cast<std::size_t>(m.i)].at;
    const Point3& b = scene.nodes[static_cast<std::size_t>(m.j)].at;
    lengths.push_back(Norm({b[0] - a[0], b[1] - a[1], b[2] - a[2]}));
  }
  if (lengths.empty()) return scene.size;
  std::nth_element(lengths.begin(), lengths.begin() + static_cast<long>(lengths.size() / 2),
                   lengths.end());
  const double median = lengths[lengths.size() / 2];
  return median > 0 ? median : scene.size;
}

// The components whose values set the scale of a diagram.
std::vector<int> ScaledComponents(Diagram diagram) {
  // Moment and Shear list both components because a view may show either one; with one common
  // scale the views stay comparable.
  switch (diagram) {
    case Diagram::Moment:
      return {kMy, kMz};
    case Diagram::Shear:
      return {kQy, kQz};
    case Diagram::None:
      return {};
    default:
      return {FixedComponent(diagram)};
  }
}

// Displacements are in cm and coordinates in m, hence the divisions by 100. Only shown nodes
// compete for the largest translation, but hidden ones are moved as well. The report must hold a
// displacement for each node of the scene, in the same order.
void Deform(PlotScene& scene, const Report& report) {
  for (std::size_t n = 0; n < scene.nodes.size(); ++n) {
    const Point3 u = {report.displacement[n][0], report.displacement[n][1],
                      report.displacement[n][2]};
    if (scene.nodes[n].shown && Norm(u) > scene.largest_translation) {
      scene.largest_translation = Norm(u);
      scene.largest_translation_node = scene.nodes[n].number;
    }
  }
  const double largest_m = scene.largest_translation / 100;
  // A scale given in the options is used as it stands; only the automatic one is rounded. A frame
  // that does not move gets 1.
  scene.scale = scene.options.scale.value_or(
      largest_m > 0 ? RoundScale(kDeformedShare * scene.size / largest_m) : 1);
  for (std::size_t n = 0; n < scene.nodes.size(); ++n) {
    for (std::size_t k = 0; k < 3; ++k) {
      scene.nodes[n].moved[k] =
          scene.nodes[n].at[k] + scene.scale * report.displacement[n][k] / 100;
    }
  }
}

// Finds the largest value over the scene's members, then the scale that gives it the permitted
// reach. That scale must be stored before DiagramInView runs below, since the outlines are built
// with it.
void Diagrams(PlotScene& scene) {
  for (const PlotMember& m : scene.members) {
    for (int c : ScaledComponents(scene.diagram)) {
      const auto k = static_cast<std::size_t>(c);
      std::vector<double> values = {m.at_i[k], m.at_j[k]};
      if (m.has_low) values.insert(values.end(), {m.low_i[k], m.low_j[k]});
      for (const auto& station : m.stations) values.push_back(station.second[k]);
      for (const auto& station : m.low_stations) values.push_back(station.second[k]);
      for (double v : values) {
        // Magnitudes are compared but the signed value is kept, so -8 beats 5 and is stored as -8.
        // On a tie the earlier member stays.
        if (std::fabs(v) > std::fabs(scene.largest_diagram)) {
          scene.largest_diagram = v;
          scene.largest_diagram_member = m.number;
        }
      }
    }
  }
  const double largest = std::fabs(scene.largest_diagram);
  // The smaller of two limits applies, one from the whole frame and one from a typical member, so
  // that short members in a large frame are not swamped.
  const double reach =
      std::min(kDiagramShare * scene.size, kDiagramMemberShare * scene.member_length);
  scene.diagram_scale = largest > 0 ? reach / largest : 0;
  // For Moment and Shear the component depends on the viewing direction, so no outline can be
  // stored here.
  if (FixedComponent(scene.diagram) < 0) return;
  for (PlotMember& m : scene.members) {
    const MemberDiagram d = DiagramInView(scene, m, {0, 0, 0});  // along z for N
    m.diagram.assign(d.outline.begin(), d.outline.end());
    m.diagram_i = d.at_i;
    m.diagram_j = d.at_j;
  }
}

// Sizes arrows so that the largest load gets a fixed share of scene.size; a kind of load that is
// absent gets scale 0.
void LoadArrows(PlotScene& scene) {
  double force = 0, moment = 0;
  for (const PlotNode& n : scene.nodes) {
    if (!n.shown) continue;
    force = std::max(force, Norm(n.force));
    moment = std::max(moment, Norm(n.moment));
  }
  scene.force_scale = force > 0 ? kArrowShare * scene.size / force : 0;
  scene.moment_scale = moment > 0 ? kArrowShare * scene.size / moment : 0;
  // Member loads: a distributed one's arrows half as long as a nodal force's.
  double line = 0;
  for (const PlotMember& m : scene.members) {
    for (const MemberLoad& load : m.loads) {
      if (load.kind == MemberLoad::Kind::Distributed) {
        line = std::max({line, Norm(load.start), Norm(load.end)});
      } else if (load.kind == MemberLoad::Kind::Force) {
        // Point loads on members share the nodal forces' scale, so equal forces get equal arrows.
        // With a nodal force of 4 and a member force of 10, the nodal arrow is 0.4 of the full
        // length.
        force = std::max(force, Norm(load.start));
      }
    }
  }
  if (force > 0) scene.force_scale = kArrowShare * scene.size / force;
  scene.line_load_scale = line > 0 ? 0.5 * kArrowShare * scene.size / line : 0;
}

// Hidden nodes are kept with shown unset: members refer to nodes by position, so node number n
// must stay at index n - 1.
std::vector<PlotNode> SceneNodes(const analysis::FrameModel& model, const ModelPart& part) {
  std::vector<PlotNode> nodes;
  const std::int32_t count = model.node.x.Bound();
  nodes.reserve(static_cast<std::size_t>(count));
  for (std::int32_t n = 1; n <= count; ++n) {
    PlotNode node;
    node.number = n;
    node.shown = part.node[static_cast<std::size_t>(n - 1)];
    node.at = NodePosition(model, static_cast<float>(n));
    // Without a later Deform the moved position equals the original one.
    node.moved = node.at;
    for (std::size_t k = 0; k < 6; ++k) {
      node.restrained[k] = model.restraint[k](n) != 0;
      const double load = static_cast<double>(model.load[k](n));
      if (k < 3) {
        node.force[k] = load;
      } else {
        node.moment[k - 3] = load / 100;  // t cm to t m
      }
    }
    nodes.push_back(node);
  }
  return nodes;
}

// Each list may be shorter than the model's member count; a member beyond its end keeps its
// defaults. The low values are the second side of an envelope, and their i end is negated just as
// BuildScene does for the report's end forces.
void Extras(PlotMember& member, const StateExtras& extras) {
  const auto index = static_cast<std::size_t>(member.number - 1);
  if (index < extras.stations.size()) member.stations = extras.stations[index];
  if (index < extras.member_loads.size()) member.loads = extras.member_loads[index];
  if (extras.envelope && index < extras.low.size()) {
    member.has_low = true;
    for (std::size_t k = 0; k < 6; ++k) {
      member.low_i[k] = -extras.low[index][0][k];
      member.low_j[k] = extras.low[index][1][k];
    }
    if (index < extras.low_stations.size()) member.low_stations = extras.low_stations[index];
  }
}

}  // namespace

// Returns -1 where no single component is fixed: None, and also Moment and Shear, which
// DiagramInView resolves by view.
int FixedComponent(Diagram diagram) {
  switch (diagram) {
    case Diagram::MomentY:
      return kMy;
    case Diagram::MomentZ:
      return kMz;
    case Diagram::ShearY:
      return kQy;
    case Diagram::ShearZ:
      return kQz;
    case Diagram::Axial:
      return kN;
    default:
      return -1;
  }
}

// Builds a closed outline: along the member from i to j, then back from j to i at the offset
// values. The scene's diagram must not be None, as the component would be -1 and is used as an
// index.
MemberDiagram DiagramInView(const PlotScene& scene, const PlotMember& member,
                            const Point3& normal) {
  MemberDiagram d;
  const double towards_y = std::fabs(Dot(member.axes[1], normal));
  const double towards_z = std::fabs(Dot(member.axes[2], normal));
  // Bending about y happens in the member's x-z plane: it shows when y points
  // at the viewer.
  const bool xz_plane = towards_y >= towards_z;
  switch (scene.diagram) {
    case Diagram::Moment:
      d.component = xz_plane ? kMy : kMz;
      break;
    case Diagram::Shear:
      d.component = xz_plane ? kQz : kQy;
      break;
    default:
      d.component = FixedComponent(scene.diagram);
      break;
  }
  switch (d.component) {
    case kMy:
    case kQz:
      d.axis = 2;
      break;
    case kMz:
      d.axis = 1, d.direction = -1;  // the tension side of a positive Mz is -y
      break;
    case kQy:
      d.axis = 1;
      break;
    default:  // the axial force: across the member, in the plane shown
      d.axis = towards_z > towards_y ? 1 : 2;
      break;
  }
  const auto c = static_cast<std::size_t>(d.component);
  d.at_i = member.at_i[c];
  d.at_j = member.at_j[c];
  const Point3& a = scene.nodes[static_cast<std::size_t>(member.i)].at;
  const Point3& b = scene.nodes[static_cast<std::size_t>(member.j)].at;
  const double reach = d.direction * scene.diagram_scale;
  const Point3 along = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
  const double length = Norm(along);
  // The point at distance x from the i end, offset by the scaled value v. At x = 3 on a member of
  // length 6, t is 0.5, the midpoint; a zero-length member stays at its i end instead of dividing
  // by zero.
  const auto at = [&](double x, double v) {
    const double t = length > 0 ? x / length : 0;
    return Along(Point3{a[0] + t * along[0], a[1] + t * along[1], a[2] + t * along[2]},
                 member.axes[d.axis], v * reach);
  };
  d.outline = {a, b};
  // Two stations are the least that can span the member. They must run from i to j, because the
  // front and back values replace the end values and the loop walks them backwards to close the
  // outline.
  if (member.stations.size() >= 2) {
    d.at_i = member.stations.front().second[c];
    d.at_j = member.stations.back().second[c];
    // The largest between the ends is labelled too: a member load's span value.
    for (auto s = member.stations.rbegin(); s != member.stations.rend(); ++s) {
      d.outline.push_back(at(s->first, s->second[c]));
      const bool end = s == member.stations.rbegin() || std::next(s) == member.stations.rend();
      const double v = s->second[c];
      // The running maximum starts from inside_value, and the end stations are left out since they
      // have their own values. A maximum below 0.0005 is recorded but does not set the inside
      // flag.
      if (!end && std::fabs(v) > std::fabs(d.inside_value)) {
        d.inside = std::fabs(v) >= 5e-4;
        d.inside_value = v;
        d.inside_at = d.outline.back();
      }
    }
  } else {
    d.outline.push_back(at(length, d.at_j));
    d.outline.push_back(at(0, d.at_i));
  }
  if (member.has_low && member.low_stations.size() >= 2) {
    d.low_i = member.low_stations.front().second[c];
    d.low_j = member.low_stations.back().second[c];
    d.low_outline = {a, b};
    for (auto s = member.low_stations.rbegin(); s != member.low_stations.rend(); ++s) {
      d.low_outline.push_back(at(s->first, s->second[c]));
    }
  } else if (member.has_low) {
    d.low_i = member.low_i[c];
    d.low_j = member.low_j[c];
    d.low_outline = {a, b, at(length, d.low_j), at(0, d.low_i)};
  }
  return d;
}

// Rounds down to 1, 2 or 5 times a power of ten: 370 has power 100, 500 is too large, so 200
// results. Zero, negative, infinite and NaN input gives 1.
double RoundScale(double scale) {
  if (!(scale > 0) || !std::isfinite(scale)) return 1;
  const double power = std::pow(10.0, std::floor(std::log10(scale)));
  for (double step : {5.0, 2.0, 1.0}) {
    // The small tolerance keeps a scale that falls just short of a step through rounding, such as
    // 499.9999999999999, from dropping to 200.
    if (step * power <= scale * (1 + 1e-12)) return step * power;
  }
  return power;
}

PlotScene BuildScene(const analysis::FrameModel& model, const Report* report,
                     const PlotOptions& options, const std::string& title) {
  PlotScene scene;
  scene.title = title;
  scene.options = options;
  if (options.part.Any()) scene.part = DescribeSelection(options.part);
  const ModelPart part = SelectPart(model, options.part);
  scene.nodes = SceneNodes(model, part);
  if (options.extras != nullptr) {
    // A study's state carries its own nodal loads (the model's may be left out).
    const std::vector<Six>& loads = options.extras->nodal_loads;
    for (std::size_t n = 0; n < scene.nodes.size(); ++n) {
      // The extras replace the model's loads entirely: a node beyond their list gets zero, not its
      // model load. Moments are copied undivided, so they must already be in t m.
      const Six load = n < loads.size() ? loads[n] : Six{};
      scene.nodes[n].force = {load[0], load[1], load[2]};
      scene.nodes[n].moment = {load[3], load[4], load[5]};
    }
  }
  const auto count = static_cast<std::int32_t>(scene.nodes.size());
  for (std::int32_t m = 1; m <= model.member.first_node.Bound(); ++m) {
    PlotMember member;
    member.number = m;
    member.i = common::RoundToInt32(static_cast<long double>(model.member.first_node(m))) - 1;
    member.j = common::RoundToInt32(static_cast<long double>(model.member.second_node(m))) - 1;
    // Checked before the selection filter, so a bad member raises the error even when it is not
    // selected, and later indexing by i and j stays in range.
    if (member.i < 0 || member.i >= count || member.j < 0 || member.j >= count) {
      throw InputError("member " + std::to_string(m) +
                       " names a node the model does not have; `spframe-tool check` says more");
    }
    // Skipped members leave gaps, so a position in scene.members is not number - 1; use the
    // member's number to look up its data.
    if (!part.member[static_cast<std::size_t>(m - 1)]) continue;
    member.axes = MemberAxes(model, m);
    if (report != nullptr) {
      const ReportMember& forces = report->members[static_cast<std::size_t>(m - 1)];
      for (std::size_t k = 0; k < 6; ++k) {
        // End forces balance each other, so the i end is negated to give both ends one sign
        // convention: axial end forces of -5 and 5 become 5 and 5.
        member.at_i[k] = -forces.end[0][k];
        member.at_j[k] = forces.end[1][k];
      }
    }
    if (options.extras != nullptr) Extras(member, *options.extras);
    scene.members.push_back(member);
  }
  // The size comes first, as MedianLength falls back on it and all the scales below depend on it.
  scene.size = FrameSize(scene.nodes);
  scene.member_length = MedianLength(scene);
  if (options.loads) LoadArrows(scene);
  if (report != nullptr && options.deformed) {
    scene.deformed = true;
    Deform(scene, *report);
  }
  if (report != nullptr && options.diagram != Diagram::None) {
    scene.diagram = options.diagram;
    Diagrams(scene);
  }
  return scene;
}

}  // namespace tool
