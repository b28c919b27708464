#include "analysis/reports/equilibrium_residual.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace analysis {
namespace {

// A residual beyond this part of the loads' scale shows a mechanism: the
// examples leave about 1e-15 of it, the 2,730-node and 2,700-node frames of the
// benchmarks 1.1e-10 and 2.8e-10, the hinged portal's sway 0.32.
constexpr double kMechanismResidual = 1e-3;

bool Restrained(const FrameModel& model, std::int32_t d) {
  return model.restraint[static_cast<std::size_t>((d - 1) % 6)]((d - 1) / 6 + 1) != 0;
}

// The note's text, or empty; may raise on a model the tables do not fit.
std::string Note(const FrameModel& model, const EquilibriumTally& tally) {
  const std::int32_t nodes = model.node.x.Bound();
  if (tally.failed || nodes <= 0 ||
      tally.internal.size() != 6 * static_cast<std::size_t>(nodes) + 1)
    return "";
  double force_scale = 0, moment_scale = 0, low[3] = {}, high[3] = {};
  for (std::int32_t v = 1; v <= nodes; ++v) {
    const double at[3] = {static_cast<double>(model.node.x(v)),
                          static_cast<double>(model.node.y(v)),
                          static_cast<double>(model.node.z(v))};
    for (int k = 0; k < 3; ++k) {
      low[k] = v == 1 ? at[k] : std::min(low[k], at[k]);
      high[k] = v == 1 ? at[k] : std::max(high[k], at[k]);
      force_scale = std::max(force_scale, std::fabs(static_cast<double>(model.load[k](v))));
      moment_scale = std::max(moment_scale, std::fabs(static_cast<double>(model.load[k + 3](v))));
    }
  }
  const double size_cm = 100 * std::max({high[0] - low[0], high[1] - low[1], high[2] - low[2]});
  moment_scale = std::max(moment_scale, force_scale * size_cm);
  double worst = 0;
  std::int32_t at = 0;
  for (std::int32_t d = 1; d <= 6 * nodes; ++d) {
    if (Restrained(model, d)) continue;
    const bool force = (d - 1) % 6 < 3;
    const double scale = force ? force_scale : moment_scale;
    if (!(scale > 0)) continue;
    const long double load = model.load[static_cast<std::size_t>((d - 1) % 6)]((d - 1) / 6 + 1);
    const double ratio =
        static_cast<double>(std::fabs(tally.internal[static_cast<std::size_t>(d)] - load)) / scale;
    if (!(ratio <= worst)) {
      worst = ratio;
      at = d;
    }
  }
  if (at == 0 || worst <= kMechanismResidual) return "";
  static const char* const kDirections[6] = {"along x", "along y", "along z",
                                             "about x", "about y", "about z"};
  char line[512];
  std::snprintf(line, sizeof line,
                "spframe: the frame is a mechanism or nearly one: at node %d %s the member end "
                "forces and the load differ by %.3g of the largest load (a sound solve leaves "
                "some 1e-10); the results mean nothing (spframe-tool check names the free "
                "directions)",
                (at - 1) / 6 + 1, kDirections[(at - 1) % 6], worst);
  return line;
}

}  // namespace

void AddToTally(const FrameModel& model, const Table2D<double>& g, float node_i, float node_j,
                const AugmentedSystem& s, EquilibriumTally& tally) {
  if (tally.failed) return;
  try {
    const std::int32_t n = 6 * model.node.x.Bound();
    if (n <= 0 || s.Bound() != n + 1) {
      tally.failed = true;
      return;
    }
    if (tally.internal.empty()) tally.internal.assign(static_cast<std::size_t>(n) + 1, 0.0L);
    std::int32_t dof[13];
    long double u[13] = {};
    for (std::int32_t k = 1; k <= 12; ++k) {
      dof[k] = DofIndex(k <= 6 ? node_i : node_j, (k - 1) % 6 + 1);
      const bool inside = dof[k] >= 1 && dof[k] <= n;
      u[k] = inside && !Restrained(model, dof[k]) ? s.Solution(dof[k]) : 0.0L;
    }
    // The equations take G by its columns, as the run's end forces do: the force
    // at member unknown r is the sum over c of G(c, r) u(c).
    for (std::int32_t r = 1; r <= 12; ++r) {
      if (dof[r] < 1 || dof[r] > n) continue;
      long double sum = 0;
      for (std::int32_t c = 1; c <= 12; ++c) sum += static_cast<long double>(g(c, r)) * u[c];
      tally.internal[static_cast<std::size_t>(dof[r])] += sum;
    }
  } catch (...) {
    tally.failed = true;
  }
}

std::string MechanismNote(const FrameModel& model, const EquilibriumTally& tally) {
  try {
    return Note(model, tally);
  } catch (...) {
    return "";
  }
}

}  // namespace analysis
