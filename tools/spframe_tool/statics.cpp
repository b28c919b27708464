/*
 * Works out support reactions, the balance of the whole frame, the largest results and the free
 * unknowns from a model and its report. ComputeStatics first sums the member end forces at each
 * node in structure axes, then visits the nodes to add up loads and take reactions from those
 * sums, so the member loop has to be complete before the node loop starts. Relate comes last, as
 * it needs the finished totals. Nodes and members count from 1, while the report's vectors count
 * from 0.
 */
#include "spframe_tool/statics.h"

#include <algorithm>
#include <cmath>

#include "spframe_tool/member_axes.h"

namespace tool {
namespace {

using Vec = std::array<double, 3>;

Vec Part(const Six& six, std::size_t first) { return {six[first], six[first + 1], six[first + 2]}; }

Vec Cross(const Vec& a, const Vec& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// Adds the force and moment of `six` acting at `at` to the sum about the origin.
void AddAbout(Six& sum, const Six& six, const Vec& at) {
  // The moment of a force is position cross force: 5 t downwards, (0, 0, -5), at (2, 0, 0) adds
  // (0, 10, 0) about the origin.
  const Vec moment = Cross(at, Part(six, 0));
  for (std::size_t k = 0; k < 3; ++k) {
    sum[k] += six[k];
    sum[k + 3] += six[k + 3] + moment[k];
  }
}

// Compares magnitudes but stores the signed value. Item 0 marks an empty slot, so the first value
// is taken even when it is 0; on a tie the earlier one stays.
void Keep(Extreme& extreme, double value, std::int32_t item, int end, float node) {
  if (extreme.item == 0 || std::fabs(value) > std::fabs(extreme.value)) {
    extreme = Extreme{value, item, end, node};
  }
}

// One restrained direction out of the six is enough.
bool IsSupport(const analysis::FrameModel& model, std::int32_t node) {
  for (const auto& flags : model.restraint) {
    if (flags(node) != 0) return true;
  }
  return false;
}

// The longest side of the box around the nodes, 0 for a single node. The first node sets both
// corners, as starting from zero would pull the origin into the box: x from 100 to 110 has to give
// 10, not 110.
double ModelSize(const analysis::FrameModel& model) {
  Vec low{}, high{};
  for (std::int32_t n = 1; n <= model.node.x.Bound(); ++n) {
    const Vec p = NodePosition(model, static_cast<float>(n));
    for (std::size_t k = 0; k < 3; ++k) {
      low[k] = n == 1 ? p[k] : std::min(low[k], p[k]);
      high[k] = n == 1 ? p[k] : std::max(high[k], p[k]);
    }
  }
  return std::max({high[0] - low[0], high[1] - low[1], high[2] - low[2]});
}

void Relate(Equilibrium& e, const analysis::FrameModel& model) {
  const double size = ModelSize(model);
  for (std::int32_t n = 1; n <= model.node.x.Bound(); ++n) {
    const Six load = NodeLoad(model, n);
    const Vec about = Cross(NodePosition(model, static_cast<float>(n)), Part(load, 0));
    for (std::size_t k = 0; k < 3; ++k) {
      e.force_scale = std::max(e.force_scale, std::fabs(load[k]));
      e.moment_scale = std::max(e.moment_scale, std::fabs(load[k + 3] + about[k]));
    }
  }
  // Needs the final force_scale, so it follows the loop. A largest force of 5 t on a frame of 20 m
  // sets the scale to at least 100 t m, which keeps it from being tiny when loads pass near the
  // origin.
  e.moment_scale = std::max(e.moment_scale, e.force_scale * size);
  for (std::size_t k = 0; k < 3; ++k) {
    e.residual[k] = e.loads[k] + e.reactions[k];
    e.residual[k + 3] = e.loads[k + 3] + e.reactions[k + 3];
    // Without any load the scale is 0; the relative value then stays 0 and only the residual shows
    // an imbalance.
    if (e.force_scale > 0)
      e.relative_force = std::max(e.relative_force, std::fabs(e.residual[k]) / e.force_scale);
    if (e.moment_scale > 0)
      e.relative_moment =
          std::max(e.relative_moment, std::fabs(e.residual[k + 3]) / e.moment_scale);
  }
}

}  // namespace

std::string DirectionName(int k) {
  static const char* const kNames[6] = {"translation along x", "translation along y",
                                        "translation along z", "rotation about x",
                                        "rotation about y",    "rotation about z"};
  return kNames[k];
}

Six NodeLoad(const analysis::FrameModel& model, std::int32_t node) {
  Six load{};
  for (std::size_t k = 0; k < 6; ++k) {
    const double value = static_cast<double>(model.load[k](node));
    load[k] = k < 3 ? value : value / 100;  // t cm to t m
  }
  return load;
}

// Force and moment are turned separately, each as a vector, by the same member axes. `member`
// counts from 1, `end` from 0.
Six StructureEndForces(const analysis::FrameModel& model, const Report& report, std::int32_t member,
                       int end) {
  const Axes axes = MemberAxes(model, member);
  const Six& local =
      report.members[static_cast<std::size_t>(member - 1)].end[static_cast<std::size_t>(end)];
  const Vec force = ToStructure(axes, Part(local, 0));
  const Vec moment = ToStructure(axes, Part(local, 3));
  return {force[0], force[1], force[2], moment[0], moment[1], moment[2]};
}

Statics ComputeStatics(const analysis::FrameModel& model, const Report& report) {
  Statics s;
  const std::int32_t nodes = model.node.x.Bound();
  // One slot more than there are nodes, so a node number is the index itself and slot 0 stays
  // unused.
  std::vector<Six> at_node(static_cast<std::size_t>(nodes) + 1, Six{});
  for (std::int32_t m = 1; m <= static_cast<std::int32_t>(report.members.size()); ++m) {
    const ReportMember& member = report.members[static_cast<std::size_t>(m - 1)];
    for (int end = 0; end < 2; ++end) {
      const float node = end == 0 ? member.node_i : member.node_j;
      const Six forces = StructureEndForces(model, report, m, end);
      // The report holds node numbers as floats, so they are rounded to an index.
      Six& sum =
          at_node[static_cast<std::size_t>(common::RoundToInt32(static_cast<long double>(node)))];
      for (std::size_t k = 0; k < 6; ++k) sum[k] += forces[k];
      for (std::size_t k = 0; k < 6; ++k) {
        // The extremes take the values in member axes as reported, not the turned ones summed
        // above.
        Keep(s.force[k], member.end[static_cast<std::size_t>(end)][k], m, end, node);
      }
    }
  }
  for (std::int32_t n = 1; n <= nodes; ++n) {
    const Six load = NodeLoad(model, n);
    const Vec at = NodePosition(model, static_cast<float>(n));
    AddAbout(s.equilibrium.loads, load, at);
    for (std::size_t k = 0; k < 6; ++k) {
      const auto index = static_cast<std::size_t>(n - 1);
      // A component without a line in the report has no displacement to compare and is listed as
      // free instead.
      if (report.reported[index][k]) {
        Keep(s.displacement[k], report.displacement[index][k], n, 0, static_cast<float>(n));
      } else {
        s.free.push_back({n, static_cast<int>(k)});
      }
    }
    // Comes after the load has been added, since loads on unsupported nodes belong to the balance
    // too.
    if (!IsSupport(model, n)) continue;
    Reaction r;
    r.node = n;
    for (std::size_t k = 0; k < 6; ++k) {
      r.restrained[k] = model.restraint[k](n) != 0;
      // The members receive load plus reaction from the node, so the reaction is their sum minus
      // the load: a sum of 3 t under a load of -5 t gives 8 t.
      if (r.restrained[k]) r.value[k] = at_node[static_cast<std::size_t>(n)][k] - load[k];
    }
    AddAbout(s.equilibrium.reactions, r.value, at);
    s.reactions.push_back(r);
  }
  Relate(s.equilibrium, model);
  return s;
}

}  // namespace tool
