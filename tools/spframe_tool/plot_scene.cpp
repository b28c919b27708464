#include "spframe_tool/plot_scene.h"

#include <algorithm>
#include <cmath>

#include "spframe_tool/member_axes.h"
#include "spframe_tool/tool_error.h"

namespace tool {
namespace {

double Norm(const Point3& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

Point3 Along(const Point3& from, const std::array<double, 3>& direction, double length) {
  return {from[0] + direction[0] * length, from[1] + direction[1] * length,
          from[2] + direction[2] * length};
}

double FrameSize(const std::vector<PlotNode>& nodes) {
  if (nodes.empty()) return 1;
  Point3 low = nodes.front().at, high = low;
  for (const PlotNode& n : nodes) {
    for (std::size_t k = 0; k < 3; ++k) {
      low[k] = std::min(low[k], n.at[k]);
      high[k] = std::max(high[k], n.at[k]);
    }
  }
  const double size = std::max({high[0] - low[0], high[1] - low[1], high[2] - low[2]});
  return size > 0 ? size : 1;
}

// The diagram's values at the two ends and the member axis it is drawn along.
void DiagramValues(Diagram diagram, const ReportMember& member, double& at_i, double& at_j,
                   std::size_t& axis) {
  switch (diagram) {
    case Diagram::MomentY:
      at_i = -member.end[0][4], at_j = member.end[1][4], axis = 2;
      return;
    case Diagram::MomentZ:
      at_i = -member.end[0][5], at_j = member.end[1][5], axis = 1;
      return;
    case Diagram::Axial:
      at_i = -member.end[0][0], at_j = member.end[1][0], axis = 2;
      return;
    case Diagram::None:
      break;
  }
  at_i = at_j = 0, axis = 2;
}

void Deform(PlotScene& scene, const Report& report) {
  for (std::size_t n = 0; n < scene.nodes.size(); ++n) {
    const Point3 u = {report.displacement[n][0], report.displacement[n][1],
                      report.displacement[n][2]};
    if (Norm(u) > scene.largest_translation) {
      scene.largest_translation = Norm(u);
      scene.largest_translation_node = scene.nodes[n].number;
    }
  }
  const double largest_m = scene.largest_translation / 100;
  scene.scale = scene.options.scale.value_or(
      largest_m > 0 ? RoundScale(kDeformedShare * scene.size / largest_m) : 1);
  for (std::size_t n = 0; n < scene.nodes.size(); ++n) {
    for (std::size_t k = 0; k < 3; ++k) {
      scene.nodes[n].moved[k] =
          scene.nodes[n].at[k] + scene.scale * report.displacement[n][k] / 100;
    }
  }
}

void Diagrams(PlotScene& scene, const analysis::FrameModel& model, const Report& report) {
  for (PlotMember& m : scene.members) {
    double at_i = 0, at_j = 0;
    std::size_t axis = 2;
    DiagramValues(scene.diagram, report.members[static_cast<std::size_t>(m.number - 1)], at_i, at_j,
                  axis);
    m.diagram_i = at_i;
    m.diagram_j = at_j;
    for (double v : {at_i, at_j}) {
      if (std::fabs(v) > std::fabs(scene.largest_diagram)) {
        scene.largest_diagram = v;
        scene.largest_diagram_member = m.number;
      }
    }
  }
  const double largest = std::fabs(scene.largest_diagram);
  scene.diagram_scale = largest > 0 ? kDiagramShare * scene.size / largest : 0;
  for (PlotMember& m : scene.members) {
    const Axes axes = MemberAxes(model, m.number);
    const std::size_t axis = scene.diagram == Diagram::MomentZ ? 1 : 2;
    const Point3& a = scene.nodes[static_cast<std::size_t>(m.i)].at;
    const Point3& b = scene.nodes[static_cast<std::size_t>(m.j)].at;
    m.diagram = {a, b, Along(b, axes[axis], m.diagram_j * scene.diagram_scale),
                 Along(a, axes[axis], m.diagram_i * scene.diagram_scale)};
  }
}

void LoadArrows(PlotScene& scene) {
  double force = 0, moment = 0;
  for (const PlotNode& n : scene.nodes) {
    force = std::max(force, Norm(n.force));
    moment = std::max(moment, Norm(n.moment));
  }
  scene.force_scale = force > 0 ? kArrowShare * scene.size / force : 0;
  scene.moment_scale = moment > 0 ? kArrowShare * scene.size / moment : 0;
}

}  // namespace

double RoundScale(double scale) {
  if (!(scale > 0) || !std::isfinite(scale)) return 1;
  const double power = std::pow(10.0, std::floor(std::log10(scale)));
  for (double step : {5.0, 2.0, 1.0}) {
    if (step * power <= scale * (1 + 1e-12)) return step * power;
  }
  return power;
}

PlotScene BuildScene(const analysis::FrameModel& model, const Report* report,
                     const PlotOptions& options, const std::string& title) {
  PlotScene scene;
  scene.title = title;
  scene.options = options;
  const std::int32_t count = model.node.x.Bound();
  for (std::int32_t n = 1; n <= count; ++n) {
    PlotNode node;
    node.number = n;
    node.at = NodePosition(model, static_cast<float>(n));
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
    scene.nodes.push_back(node);
  }
  for (std::int32_t m = 1; m <= model.member.first_node.Bound(); ++m) {
    PlotMember member;
    member.number = m;
    member.i = common::RoundToInt32(static_cast<long double>(model.member.first_node(m))) - 1;
    member.j = common::RoundToInt32(static_cast<long double>(model.member.second_node(m))) - 1;
    if (member.i < 0 || member.i >= count || member.j < 0 || member.j >= count) {
      throw InputError("member " + std::to_string(m) +
                       " names a node the model does not have; `spframe-tool check` says more");
    }
    scene.members.push_back(member);
  }
  scene.size = FrameSize(scene.nodes);
  LoadArrows(scene);
  if (report != nullptr && options.deformed) {
    scene.deformed = true;
    Deform(scene, *report);
  }
  if (report != nullptr && options.diagram != Diagram::None) {
    scene.diagram = options.diagram;
    Diagrams(scene, model, *report);
  }
  return scene;
}

}  // namespace tool
