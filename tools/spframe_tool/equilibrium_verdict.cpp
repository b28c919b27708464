/*
 * Decides whether the residual of a run's equilibrium sums is rounding or a sign of a mechanism.
 * RoundingBound turns the loads and the end forces at supports into a first allowance;
 * ConditioningBound builds a second from the members' stiffness and the reported displacements.
 * JudgeEquilibrium tries the first alone and computes the second only if that fails, then measures
 * the residual against their sum. Forces (t) and moments (t m) keep separate bounds throughout,
 * and a residual passes while its ratio to its bound is at most 1.
 */
#include "spframe_tool/equilibrium_verdict.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "common/arithmetic.h"
#include "spframe_tool/member_axes.h"
#include "spframe_tool/number_text.h"

namespace tool {
namespace {

// The run's rounding in each free direction's equation relative to |K| |u| there.
constexpr double kSolveRounding = 1e-12;

// One restrained direction of the six is enough to make the node a support.
bool IsSupport(const analysis::FrameModel& model, std::int32_t node) {
  for (const auto& flags : model.restraint) {
    if (flags(node) != 0) return true;
  }
  return false;
}

// The sum of the absolute coordinates is never less than the lever arm of a force about any axis
// through the origin, so force times reach bounds its moment from above. A node at (3, -4, 0) has
// reach 7.
double Reach(const std::array<double, 3>& at) {
  return std::fabs(at[0]) + std::fabs(at[1]) + std::fabs(at[2]);
}

// The largest residual over its bound, forces and moments apart.
double Excess(const Equilibrium& e, const EquilibriumBound& bound) {
  double excess = 0;
  for (std::size_t k = 0; k < 3; ++k) {
    for (const auto& [residual, limit] :
         {std::pair{e.residual[k], bound.force}, std::pair{e.residual[k + 3], bound.moment}}) {
      // With a zero limit this divides by zero, but the next line then discards the ratio: a zero
      // residual counts as 0, any other as infinitely far beyond the bound.
      const double ratio = std::fabs(residual) / limit;
      excess = std::max(excess, limit > 0 ? ratio : (residual == 0 ? 0.0 : HUGE_VAL));
    }
  }
  return excess;
}

}  // namespace

// Adds up absolute values over all nodes and support ends, so errors are never assumed to cancel.
// One force bound serves all three axes, and likewise one moment bound.
EquilibriumBound RoundingBound(const analysis::FrameModel& model, const Report& report) {
  constexpr double kDigits = 5e-5, kSums = 1e-6;
  EquilibriumBound bound;
  // Indexed by node number from 1; element 0 stays false and unused.
  std::vector<bool> support(static_cast<std::size_t>(model.node.x.Bound()) + 1, false);
  for (std::int32_t n = 1; n <= model.node.x.Bound(); ++n) {
    support[static_cast<std::size_t>(n)] = IsSupport(model, n);
    const Six load = NodeLoad(model, n);
    const auto at = NodePosition(model, static_cast<float>(n));
    for (std::size_t k = 0; k < 3; ++k) {
      bound.force += kSums * std::fabs(load[k]);
      // A load of 10 t at a node with reach 7 m adds 1e-6 * 10 * 7 = 7e-5 t m here.
      bound.moment += kSums * (std::fabs(load[k + 3]) + std::fabs(load[k]) * Reach(at));
    }
  }
  for (const ReportMember& m : report.members) {
    for (int end = 0; end < 2; ++end) {
      const float node = end == 0 ? m.node_i : m.node_j;
      // Member ends store their node as a float. The rounded number selects the support flag,
      // while the position below is taken from the unrounded value.
      const std::int32_t n = common::RoundToInt32(static_cast<long double>(node));
      // The range test has to come before the lookup in support. Ends away from supports are
      // skipped because they do not enter the reactions.
      if (n < 1 || n >= static_cast<std::int32_t>(support.size()) ||
          !support[static_cast<std::size_t>(n)])
        continue;
      const Six& f = m.end[static_cast<std::size_t>(end)];
      const auto at = NodePosition(model, node);
      // End forces of 10, 2 and 0 t give 5e-5 * 12 = 6e-4 t; at a reach of 7 m that adds 4.2e-3 t
      // m to the moment bound.
      const double force = kDigits * (std::fabs(f[0]) + std::fabs(f[1]) + std::fabs(f[2]));
      bound.force += force;
      bound.moment +=
          kDigits * (std::fabs(f[3]) + std::fabs(f[4]) + std::fabs(f[5])) + force * Reach(at);
    }
  }
  return bound;
}

bool EquilibriumHolds(const Equilibrium& e, const EquilibriumBound& bound) {
  return Excess(e, bound) <= 1;
}

// Works in two passes: the first gathers |K| |u| per direction over all members, the second turns
// the unrestrained directions into force and moment allowances.
EquilibriumBound ConditioningBound(const analysis::FrameModel& model, const Report& report) {
  const std::int32_t nodes = model.node.x.Bound();
  // |K| |u| in every direction, t and t cm, from every member's G.
  std::vector<double> magnitude(static_cast<std::size_t>(6 * nodes), 0.0);
  analysis::Matrix12 g;
  for (std::int32_t m = 1; m <= model.member.first_node.Bound(); ++m) {
    MemberStructureStiffness(model, m, g);
    std::int32_t node[2] = {
        common::RoundToInt32(static_cast<long double>(model.member.first_node(m))),
        common::RoundToInt32(static_cast<long double>(model.member.second_node(m)))};
    double u[12];
    for (int c = 0; c < 12; ++c) {
      // A node number of 0 wraps round to a huge index here, so the single size test on the next
      // line also rejects it and the displacement counts as 0.
      const auto n = static_cast<std::size_t>(node[c / 6] - 1);
      u[c] = n < report.displacement.size() ? std::fabs(report.displacement[n][c % 6]) : 0;
    }
    // Row r belongs to end r / 6 and direction r % 6. Absolute values are summed so that large
    // terms cancelling each other in the real equation still show their size.
    for (int r = 0; r < 12; ++r) {
      double sum = 0;
      for (int c = 0; c < 12; ++c) sum += std::fabs(g(r + 1, c + 1)) * u[c];
      // Each node owns six consecutive slots: node 3 in direction 1 (uy) is 6 * 2 + 1 = 13. The
      // range test below drops ends whose node is not in the model.
      const std::int64_t d = 6 * std::int64_t{node[r / 6] - 1} + r % 6;
      if (d >= 0 && d < static_cast<std::int64_t>(magnitude.size())) {
        magnitude[static_cast<std::size_t>(d)] += sum;
      }
    }
  }
  EquilibriumBound bound;
  for (std::int32_t n = 1; n <= nodes; ++n) {
    const double reach = Reach(NodePosition(model, static_cast<float>(n)));
    for (std::size_t k = 0; k < 6; ++k) {
      if (model.restraint[k](n) != 0) continue;  // a reaction, not an error
      // A magnitude of 1e6 t leaves 1e-6 t; at a reach of 7 m this also adds 7e-6 t m to the
      // moments.
      const double v = kSolveRounding * magnitude[6 * static_cast<std::size_t>(n - 1) + k];
      if (k < 3) {
        bound.force += v;
        bound.moment += v * reach;
      } else {
        bound.moment += v / 100;  // t cm to t m
      }
    }
  }
  return bound;
}

// The order of the tests sets the state. With bounds of 0.002 t from the digits and 0.003 t from
// the conditioning, a residual of 0.004 t fails the first (ratio 2) but passes the sum (0.8),
// giving WithinConditioning.
EquilibriumVerdict JudgeEquilibrium(const analysis::FrameModel& model, const Report& report,
                                    const Statics& statics) {
  EquilibriumVerdict v;
  const Equilibrium& e = statics.equilibrium;
  v.digits = RoundingBound(model, report);
  // The conditioning's part needs every member's stiffness again: only looked
  // at when the digits alone do not explain the residual.
  if (!EquilibriumHolds(e, v.digits)) v.conditioning = ConditioningBound(model, report);
  // When the digits were enough, the conditioning part is still zero, so this equals the digits'
  // bound and the excess is at most 1.
  const EquilibriumBound both{v.digits.force + v.conditioning.force,
                              v.digits.moment + v.conditioning.moment};
  v.excess = Excess(e, both);
  const double force =
      std::max({std::fabs(e.residual[0]), std::fabs(e.residual[1]), std::fabs(e.residual[2])});
  const double moment =
      std::max({std::fabs(e.residual[3]), std::fabs(e.residual[4]), std::fabs(e.residual[5])});
  const std::string residual =
      FormatNumber("%.3g", force) + " t and " + FormatNumber("%.3g", moment) + " t m";
  if (EquilibriumHolds(e, v.digits)) {
    v.state = EquilibriumState::WithinDigits;
    v.text = "equilibrium holds: the residuals (" + residual +
             " at most) stay within what the report's five digits explain (" +
             FormatNumber("%.3g", v.digits.force) + " t, " + FormatNumber("%.3g", v.digits.moment) +
             " t m)";
  } else if (v.excess <= 1) {
    v.state = EquilibriumState::WithinConditioning;
    v.text = "equilibrium holds: the residuals (" + residual +
             " at most) stay within what the report's five digits and the system's "
             "conditioning explain (" +
             FormatNumber("%.3g", both.force) + " t, " + FormatNumber("%.3g", both.moment) +
             " t m); the system is ill-conditioned, so few digits of the results are sure";
  } else {
    v.state = EquilibriumState::Mechanism;
    v.text = "the frame is a mechanism or nearly one: the member end forces miss equilibrium by " +
             residual + ", " + FormatNumber("%.3g", v.excess) +
             " times what the report's digits and the system's conditioning explain; the "
             "results mean nothing (spframe-tool check names the free directions)";
  }
  return v;
}

}  // namespace tool
