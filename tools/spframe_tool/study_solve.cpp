/*
 * Solves the load cases of a study and derives its combinations and envelopes. Member loads are
 * first turned into fixed-end forces, whose opposites join the nodal loads; the frame is then
 * assembled once and the cases are solved on that one system. CaseState turns a solution into
 * displacements, end forces and, through Statics, reactions and an equilibrium check. Combine sums
 * finished cases and EnvelopeOf compares finished combinations, so that order is fixed. A failure
 * of one case is kept as text in its state, while a numbered error in assembly or solve ends the
 * whole study with InputError.
 */
#include "spframe_tool/study_solve.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>

#include "analysis/channels.h"
#include "analysis/members/member_stiffness.h"
#include "analysis/phase_poll.h"
#include "analysis/reports/displacement_report.h"
#include "analysis/reports/member_forces.h"
#include "analysis/solve.h"
#include "analysis/system/assembly.h"
#include "analysis/system/case_solver.h"
#include "analysis/system/system_preparation.h"
#include "analysis/texts.h"
#include "common/error_number.h"
#include "spframe_tool/member_axes.h"
#include "spframe_tool/run_failure.h"
#include "spframe_tool/tool_error.h"
#include "threads/cpus.h"
#include "threads/each_item.h"

namespace tool {

namespace {

using ld = long double;

std::int32_t Count(float count) { return static_cast<std::int32_t>(std::floor(count)); }

// The analysis looks at its poll between steps; nothing stops a study.
class SilentPoll : public analysis::PhasePoll {
 public:
  void Step() override {}
  void Now() override {}
};

const char* kCannotSolve = "解けません (cannot solve)";
const char* kNoSolution = "解が存在しません (no solution)";

std::string ErrorWords(common::ErrorNumber number) {
  const int n = static_cast<int>(number);
  return std::string(kCannotSolve) + ", error " + std::to_string(n) + ": " + ErrorNumberWords(n);
}

// A folder of its own for the work files of the assembly, removed at the end.
class ScratchFolder {
 public:
  // mkdtemp replaces the six X in place and creates the folder, so runs that share a parent get
  // folders of their own. The parent has to exist already.
  explicit ScratchFolder(const std::string& parent) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path base = parent.empty() ? fs::temp_directory_path(error) : fs::path(parent);
    std::string pattern = (base / "spframe-study-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      throw InputError("cannot make a scratch folder in " + base.string());
    }
    path_ = pattern;
  }
  ~ScratchFolder() {
    // With the error code, a file system failure in remove_all does not throw, which matters in a
    // destructor that may run while another exception is passing.
    std::error_code error;
    std::filesystem::remove_all(path_, error);
  }
  std::string File(const char* name) const {
    return (std::filesystem::path(path_) / name).string();
  }

 private:
  std::string path_;
};

// The analysis' member loop and the work files it writes, read back block by
// block as the member forces read them.
std::vector<analysis::MemberReadBack> Assemble(const analysis::FrameModel& model,
                                               analysis::StructureStiffness& k,
                                               const StudyOptions& options,
                                               analysis::PhasePoll& poll) {
  // Declared before files, so it is destroyed after them, also when the assembly throws.
  const ScratchFolder scratch(options.scratch);
  textio::TextFileTable files;
  files.OpenOutput(analysis::kMemberStiffnessChannel, scratch.File(analysis::kMemberStiffnessFile));
  files.OpenOutput(analysis::kRotationChannel, scratch.File(analysis::kRotationFile));
  analysis::AssembleStructure(model, k, files, poll, options.threads);
  files.OpenInput(analysis::kMemberStiffnessChannel, scratch.File(analysis::kMemberStiffnessFile));
  files.OpenInput(analysis::kRotationChannel, scratch.File(analysis::kRotationFile));
  std::vector<analysis::MemberReadBack> blocks;
  // The records are read in sequence, one per member, so blocks[k] belongs to member k + 1. G and
  // R get their 12 by 12 size before ReadMemberBlocks fills them.
  analysis::ForEachRecord(model.member_count, [&](float) {
    analysis::MemberReadBack block;
    block.G.Create(12.0L, 12.0L);
    block.R.Create(12.0L, 12.0L);
    analysis::ReadMemberBlocks(files, block);
    blocks.push_back(std::move(block));
  });
  files.CloseAll();
  return blocks;
}

// lambda^T v: member-axis components to structure axes.
Vector3 Turn(const Axes& axes, double x, double y, double z) {
  return ToStructure(axes, {x, y, z});
}

// Widens to long double, so that the products and sums built on it are formed in that type and
// rounded to double once at the end.
ld W(double v) { return static_cast<ld>(v); }

// The structure-axis resultant of one member's loads (force, moment about the
// origin), in t and t m.
std::array<Vector3, 2> GlobalResultant(const analysis::FrameModel& model, std::int32_t m,
                                       const std::vector<MemberLoad>& loads) {
  const auto local = LoadResultant(loads);
  const Axes axes = MemberAxes(model, m);
  const Vector3 force = ToStructure(axes, local[0]);
  const Vector3 moment = ToStructure(axes, local[1]);
  const auto at = NodePosition(model, model.member.first_node(m));
  // Moves the moment from the first node to the origin by adding position x force. With the node
  // at (2, 0, 0) and a force of (0, 0, -3) the second component gains 0 - 2 * (-3) = 6.
  Vector3 about_origin = {
      static_cast<double>(W(moment[0]) + W(at[1]) * W(force[2]) - W(at[2]) * W(force[1])),
      static_cast<double>(W(moment[1]) + W(at[2]) * W(force[0]) - W(at[0]) * W(force[2])),
      static_cast<double>(W(moment[2]) + W(at[0]) * W(force[1]) - W(at[1]) * W(force[0]))};
  return {force, about_origin};
}

// Reactions and the equilibrium of a state whose displacements, end forces and
// nodal loads are known; loads_of(m) gives its loads on member m.
template <class LoadsOf>
void Statics(const analysis::FrameModel& model, LoadState& state, LoadsOf&& loads_of) {
  const std::int32_t nodes = Count(model.node_count);
  // Indexed by node number directly, so slot 0 stays unused. It gathers what each node exerts on
  // the member ends that meet there.
  std::vector<std::array<ld, 6>> at_node(static_cast<std::size_t>(nodes) + 1);
  for (std::int32_t m = 1; m <= Count(model.member_count); ++m) {
    const Axes axes = MemberAxes(model, m);
    const auto& ends = state.end_forces[static_cast<std::size_t>(m - 1)];
    const float node_of[2] = {model.member.first_node(m), model.member.second_node(m)};
    for (int end = 0; end < 2; ++end) {
      const Six& f = ends[static_cast<std::size_t>(end)];
      const Vector3 force = Turn(axes, f[0], f[1], f[2]);
      const Vector3 moment = Turn(axes, f[3], f[4], f[5]);
      auto& sum = at_node[static_cast<std::size_t>(node_of[end])];
      for (std::size_t c = 0; c < 3; ++c) {
        sum[c] += W(force[c]);
        sum[c + 3] += W(moment[c]);
      }
    }
  }
  StateEquilibrium& q = state.equilibrium;
  std::array<ld, 6> loads{}, reactions{};
  double largest_force = 0, largest_moment = 0, size = 0;
  // Adds a force and a moment acting at p to sums about the origin: the six components as they
  // are, then p x force on the moments. Nodal loads and reactions both pass through it, so their
  // sums can be compared.
  const auto add_at = [](std::array<ld, 6>& sum, const std::array<double, 3>& p, const Six& v) {
    for (std::size_t c = 0; c < 6; ++c) sum[c] += W(v[c]);
    sum[3] += W(p[1]) * W(v[2]) - W(p[2]) * W(v[1]);
    sum[4] += W(p[2]) * W(v[0]) - W(p[0]) * W(v[2]);
    sum[5] += W(p[0]) * W(v[1]) - W(p[1]) * W(v[0]);
  };
  state.reactions.clear();
  for (std::int32_t v = 1; v <= nodes; ++v) {
    const auto p = NodePosition(model, static_cast<float>(v));
    // The largest coordinate serves as a lever arm when the moment residual is scaled below.
    for (double c : p) size = std::max(size, std::fabs(c));
    const Six& load = state.nodal_loads[static_cast<std::size_t>(v - 1)];
    add_at(loads, p, load);
    for (std::size_t c = 0; c < 6; ++c) {
      (c < 3 ? largest_force : largest_moment) =
          std::max(c < 3 ? largest_force : largest_moment, std::fabs(load[c]));
    }
    StateReaction r;
    r.node = v;
    bool any = false;
    for (int k = 1; k <= 6; ++k) {
      const auto c = static_cast<std::size_t>(k - 1);
      r.restrained[c] = model.restraint[analysis::ComponentSlot(k)].At(static_cast<ld>(v)) != 0;
      any = any || r.restrained[c];
      if (r.restrained[c]) {
        // Equilibrium of the node: its load and its reaction together supply what it exerts on the
        // members. If the members take 10 and the load is -2, the reaction is 10 - (-2) = 12.
        r.value[c] = static_cast<double>(at_node[static_cast<std::size_t>(v)][c] - W(load[c]));
      }
    }
    if (!any) continue;
    add_at(reactions, p, r.value);
    state.reactions.push_back(r);
  }
  for (std::int32_t m = 1; m <= Count(model.member_count); ++m) {
    // nodal_loads holds only what acts at the nodes, so the member loads are added here from their
    // own resultants; without them the residual would show the missing load.
    const std::vector<MemberLoad> member_loads = loads_of(static_cast<std::size_t>(m - 1));
    if (member_loads.empty()) continue;
    const auto resultant = GlobalResultant(model, m, member_loads);
    for (std::size_t c = 0; c < 3; ++c) {
      loads[c] += W(resultant[0][c]);
      loads[c + 3] += W(resultant[1][c]);
      largest_force = std::max(largest_force, std::fabs(resultant[0][c]));
    }
  }
  for (std::size_t c = 0; c < 6; ++c) {
    q.loads[c] = static_cast<double>(loads[c]);
    q.reactions[c] = static_cast<double>(reactions[c]);
    q.residual[c] = static_cast<double>(loads[c] + reactions[c]);
  }
  // With no force at all the scale is 1, which leaves the residual as an absolute value in t.
  const double force_scale = largest_force > 0 ? largest_force : 1.0;
  // Forces far from the origin make large moments, so force times size counts as a moment scale:
  // 10 t and 6 m give 60 t m. The tiny last value prevents a division by zero for an unloaded
  // frame.
  const double moment_scale = std::max({largest_moment, largest_force * size, 1e-30});
  q.relative_force = 0;
  q.relative_moment = 0;
  for (std::size_t c = 0; c < 3; ++c) {
    q.relative_force = std::max(q.relative_force, std::fabs(q.residual[c]) / force_scale);
    q.relative_moment = std::max(q.relative_moment, std::fabs(q.residual[c + 3]) / moment_scale);
  }
}

// The member loads and the nodal loads of a case as the state shows them.
void CaseLoads(const analysis::FrameModel& model, const LoadCase& lc, LoadState& state) {
  const std::int32_t nodes = Count(model.node_count);
  state.nodal_loads.assign(static_cast<std::size_t>(nodes), Six{});
  for (std::int32_t v = 1; v <= nodes; ++v) {
    for (std::size_t c = 0; c < 6; ++c) {
      // The case stores its loads by degree of freedom from 1, with moments in t cm. Node 2 with c
      // = 3 reads index 6 + 3 + 1 = 10, and 250 t cm becomes 2.5 t m.
      const double value = lc.nodal[static_cast<std::size_t>(6 * (v - 1)) + c + 1];
      state.nodal_loads[static_cast<std::size_t>(v - 1)][c] = c < 3 ? value : value / 100.0;
    }
  }
  // Slot 0 of the case's list is unused, as members count from 1; dropping it makes the state's
  // list run by member - 1.
  state.member_loads.assign(lc.member_loads.begin() + 1, lc.member_loads.end());
}

// One case's results from the solved system.
void CaseResults(const analysis::FrameModel& model, const analysis::AugmentedSystem& s,
                 std::int32_t c, const std::vector<analysis::MemberReadBack>& blocks,
                 const std::vector<EndForces12>& fixed, LoadState& state) {
  const std::int32_t n = s.Size().last;
  // Numbered from 1 like the unknowns of the system, with slot 0 unused.
  std::vector<double> u(static_cast<std::size_t>(s.Bound()) + 1, 0.0);
  const std::int32_t nodes = Count(model.node_count);
  state.displacement.assign(static_cast<std::size_t>(nodes), Six{});
  state.free.assign(static_cast<std::size_t>(nodes), {});
  for (std::int32_t d = 1; d <= n; ++d) {
    const double value = s.CaseValue(c, d);
    // A zero on the diagonal of the solved system marks a free unknown. Its value is kept as the
    // solver left it; the others go through ReportedDisplacement, and the end forces below are
    // computed from these same values.
    const bool pivot = s(d, d) != 0.0;
    u[static_cast<std::size_t>(d)] = pivot ? analysis::ReportedDisplacement(value) : value;
    // Six unknowns per node: d = 9 gives node index 8 / 6 = 1 and component 8 % 6 = 2, which is uz
    // of node 2.
    const auto node = static_cast<std::size_t>((d - 1) / 6);
    if (node < state.displacement.size()) {
      state.displacement[node][static_cast<std::size_t>((d - 1) % 6)] =
          u[static_cast<std::size_t>(d)];
      state.free[node][static_cast<std::size_t>((d - 1) % 6)] = !pivot;
    }
  }
  analysis::MemberEndForces forces;
  analysis::CreateEndForceTables(model.member_count, forces);
  state.end_forces.assign(blocks.size(), {});
  try {
    float m = 1;
    for (std::size_t k = 0; k < blocks.size(); ++k, m = m + 1) {
      analysis::ComputeMemberEndForces(blocks[k], u, m, forces);
      // Two rows per member, counted from 1: member 3 has k = 2 and rows 5 and 6.
      const auto row = static_cast<std::int32_t>(2 * k + 1);
      for (int end = 0; end < 2; ++end) {
        for (int col = 1; col <= 6; ++col) {
          const double value = forces.MemberLocalEndForces(row + end, col);
          // The solve saw the member loads only as nodal loads, so the fixed-end forces are added
          // back here. Where there are none, the computed value stays untouched, down to the sign
          // of a zero.
          const double add = fixed[k][static_cast<std::size_t>(6 * end + col - 1)];
          state.end_forces[k][static_cast<std::size_t>(end)][static_cast<std::size_t>(col - 1)] =
              add == 0.0 ? value : static_cast<double>(W(value) + W(add));
        }
      }
    }
  } catch (const common::NumberedError& e) {
    // An error in this step costs only this case its results; the state keeps its loads and the
    // reason, and the other cases go on.
    state.solved = false;
    state.failure = ErrorWords(e.Number()) + " in the member end forces";
    return;
  }
  state.solved = true;
  Statics(model, state, [&state](std::size_t m) { return state.member_loads[m]; });
}

std::vector<EndForces12> FixedEndForcesOf(const analysis::FrameModel& model, const LoadCase& lc) {
  std::vector<EndForces12> fixed(static_cast<std::size_t>(Count(model.member_count)));
  for (std::int32_t m = 1; m <= Count(model.member_count); ++m) {
    const auto& loads = lc.member_loads[static_cast<std::size_t>(m)];
    if (loads.empty()) continue;
    analysis::MemberGeometry geometry;
    analysis::Matrix12 k;
    // The local stiffness is formed here only to read the member's releases from it, since the
    // fixed-end forces depend on them.
    analysis::MemberLocalStiffness(model, static_cast<float>(m), geometry, k);
    fixed[static_cast<std::size_t>(m - 1)] =
        FixedEndForces(MemberLength(model, m), loads, ReleasesOf(k));
  }
  return fixed;
}

// A sum of states with factors, in extended precision.
LoadState Combine(const analysis::FrameModel& model, const Combination& combination,
                  const std::vector<LoadState>& cases) {
  LoadState out;
  out.name = combination.name;
  out.title = combination.title;
  out.combination = true;
  // The factors are recorded even after an unsolved case is met, so the report's title stays
  // complete; the first such case gives the reason.
  for (const auto& [index, factor] : combination.factors) {
    out.factors.emplace_back(cases[index].name, factor);
    if (!cases[index].solved && out.failure.empty()) {
      out.failure = "its case " + cases[index].name + " has no results";
    }
  }
  if (!out.failure.empty()) return out;
  // At least one factor is required here. The first case supplies the sizes and the free flags of
  // the sum, as the cases share one model and one solved system.
  const LoadState& first = cases[combination.factors.front().first];
  // Sums one group of six over the cases and rounds only the total to double: factors 1.5 and -0.5
  // on values 10 and 4 give 15 - 2 = 13.
  const auto sum_six = [&](auto&& get) {
    Six v{};
    for (std::size_t c = 0; c < 6; ++c) {
      ld sum = 0;
      for (const auto& [index, factor] : combination.factors) {
        sum += W(factor) * W(get(cases[index])[c]);
      }
      v[c] = static_cast<double>(sum);
    }
    return v;
  };
  out.free = first.free;
  out.displacement.resize(first.displacement.size());
  for (std::size_t v = 0; v < out.displacement.size(); ++v) {
    out.displacement[v] = sum_six([v](const LoadState& s) { return s.displacement[v]; });
  }
  out.nodal_loads.resize(first.nodal_loads.size());
  for (std::size_t v = 0; v < out.nodal_loads.size(); ++v) {
    out.nodal_loads[v] = sum_six([v](const LoadState& s) { return s.nodal_loads[v]; });
  }
  out.end_forces.resize(first.end_forces.size());
  for (std::size_t m = 0; m < out.end_forces.size(); ++m) {
    for (std::size_t end = 0; end < 2; ++end) {
      out.end_forces[m][end] =
          sum_six([m, end](const LoadState& s) { return s.end_forces[m][end]; });
    }
  }
  // A combination keeps no member loads of its own: they are its cases' times
  // the factors (CombinedMemberLoads).
  out.solved = true;
  // Reactions and equilibrium are worked out anew from the combined end forces and loads.
  // CombinedMemberLoads needs the names and factors in out, so these have to be filled before this
  // call.
  Statics(model, out, [&](std::size_t m) { return CombinedMemberLoads(cases, out, m); });
  return out;
}

EnvelopeResults EnvelopeOf(const Envelope& envelope, const std::vector<LoadState>& combinations) {
  EnvelopeResults out;
  out.name = envelope.name;
  bool first = true;
  for (const std::size_t index : envelope.combinations) {
    const LoadState& state = combinations[index];
    out.combinations.push_back(state.name);
    // An unsolved combination is listed but contributes nothing; if none is solved, the tables
    // stay empty.
    if (!state.solved) continue;
    const auto take = [&](const Six& v, Six& max, Six& min, std::array<std::string, 6>& max_by,
                          std::array<std::string, 6>& min_by) {
      for (std::size_t c = 0; c < 6; ++c) {
        // The strict comparison lets the earlier combination keep a tie: values 3, 5, 5 from A, B,
        // C give a maximum of 5 by B and a minimum of 3 by A.
        if (first || v[c] > max[c]) {
          max[c] = v[c];
          max_by[c] = state.name;
        }
        if (first || v[c] < min[c]) {
          min[c] = v[c];
          min_by[c] = state.name;
        }
      }
    };
    if (first) {
      out.end_force_max.resize(state.end_forces.size());
      out.end_force_min.resize(state.end_forces.size());
      out.end_force_max_by.resize(state.end_forces.size());
      out.end_force_min_by.resize(state.end_forces.size());
      out.displacement_max.resize(state.displacement.size());
      out.displacement_min.resize(state.displacement.size());
      out.displacement_max_by.resize(state.displacement.size());
      out.displacement_min_by.resize(state.displacement.size());
      // Copied whole to bring the node numbers and restraint flags; take then sets the values
      // again along with the names, as first is still true.
      out.reaction_max = state.reactions;
      out.reaction_min = state.reactions;
      out.reaction_max_by.resize(state.reactions.size());
      out.reaction_min_by.resize(state.reactions.size());
    }
    for (std::size_t m = 0; m < state.end_forces.size(); ++m) {
      for (std::size_t end = 0; end < 2; ++end) {
        take(state.end_forces[m][end], out.end_force_max[m][end], out.end_force_min[m][end],
             out.end_force_max_by[m][end], out.end_force_min_by[m][end]);
      }
    }
    for (std::size_t v = 0; v < state.displacement.size(); ++v) {
      take(state.displacement[v], out.displacement_max[v], out.displacement_min[v],
           out.displacement_max_by[v], out.displacement_min_by[v]);
    }
    for (std::size_t r = 0; r < state.reactions.size(); ++r) {
      take(state.reactions[r].value, out.reaction_max[r].value, out.reaction_min[r].value,
           out.reaction_max_by[r], out.reaction_min_by[r]);
    }
    // Cleared only after the whole state is taken, or its displacements and reactions would be
    // compared with starting values that no combination gave.
    first = false;
  }
  return out;
}

}  // namespace

namespace {

// CaseNodalLoads with the case's fixed-end forces at hand.
std::vector<double> NodalLoadsWith(const analysis::FrameModel& model, const LoadCase& lc,
                                   const std::vector<EndForces12>& fixed, std::string& failure) {
  std::vector<ld> total(lc.nodal.begin(), lc.nodal.end());
  for (std::int32_t m = 1; m <= Count(model.member_count); ++m) {
    if (lc.member_loads[static_cast<std::size_t>(m)].empty()) continue;
    const EndForces12& f = fixed[static_cast<std::size_t>(m - 1)];
    analysis::MemberGeometry geometry;
    analysis::Matrix12 k;
    analysis::MemberLocalStiffness(model, static_cast<float>(m), geometry, k);
    // A member without torsional stiffness cannot carry a torque to its ends, so a moment load
    // about its own axis leaves the case without a solution. Only the first reason found is kept.
    if (ReleasesOf(k).torsion) {
      for (const MemberLoad& load : lc.member_loads[static_cast<std::size_t>(m)]) {
        const bool torque = load.kind == MemberLoad::Kind::Moment ? load.start[0] != 0 : false;
        if (torque && failure.empty()) {
          failure = std::string(kNoSolution) + ": member " + std::to_string(m) +
                    " carries no torsion, and a torque acts on it";
        }
      }
    }
    const Axes axes = MemberAxes(model, m);
    const float node_of[2] = {model.member.first_node(m), model.member.second_node(m)};
    for (int end = 0; end < 2; ++end) {
      const std::size_t o = static_cast<std::size_t>(6 * end);
      const Vector3 force = Turn(axes, f[o], f[o + 1], f[o + 2]);
      const Vector3 moment = Turn(axes, f[o + 3], f[o + 4], f[o + 5]);
      const std::int32_t d0 = analysis::DofIndex(node_of[end], 1);
      for (std::size_t c = 0; c < 3; ++c) {
        // Subtracted because the frame receives the opposite of what holds the ends fixed. Moments
        // also change from t m to t cm: a fixed-end moment of 2.5 lowers the total by 250.
        total[static_cast<std::size_t>(d0) + c] -= W(force[c]);
        total[static_cast<std::size_t>(d0) + c + 3] -= static_cast<ld>(moment[c]) * 100.0L;
      }
    }
  }
  std::vector<double> out(total.size(), 0.0);
  for (std::size_t d = 1; d < total.size(); ++d) {
    // Rounded to single precision only once the sum is complete, so the parts do not add rounding
    // of their own. A total outside that range is no longer finite and fails the case.
    const float value = static_cast<float>(total[d]);
    if (!std::isfinite(value) && failure.empty()) {
      failure = std::string(kCannotSolve) + ": a load is too large for single precision";
    }
    out[d] = static_cast<double>(value);
  }
  return out;
}

// What the solve takes of every case: its fixed-end forces, its nodal loads
// (none for a case that fails before the solve) and why it fails, if it does.
struct CaseInputs {
  std::vector<std::vector<EndForces12>> fixed;
  std::vector<std::vector<double>> loads;
  std::vector<std::string> failures;
};

CaseInputs InputsOf(const StudyDefinition& study, int threads) {
  const std::size_t count = study.cases.size();
  CaseInputs in;
  in.fixed.resize(count);
  in.loads.resize(count);
  in.failures.resize(count);
  threads::ForEachItem(static_cast<std::int32_t>(count), threads, [&](std::int32_t k) {
    const auto c = static_cast<std::size_t>(k);
    const LoadCase& lc = study.cases[c];
    in.fixed[c] = FixedEndForcesOf(study.model, lc);
    in.loads[c] = NodalLoadsWith(study.model, lc, in.fixed[c], in.failures[c]);
    // A failed case stays in the system with zero loads of the same length, which keeps the case
    // numbers aligned; CaseState later reports its reason.
    if (!in.failures[c].empty()) in.loads[c].assign(in.loads[c].size(), 0.0);
  });
  return in;
}

// One case's state once the system is solved: its loads, and its results or
// why it has none.
LoadState CaseState(const analysis::FrameModel& model, const LoadCase& lc, std::int32_t c,
                    const CaseInputs& in, const std::vector<char>& unresisted,
                    const std::vector<analysis::CaseOutcome>& outcomes,
                    const analysis::AugmentedSystem& s,
                    const std::vector<analysis::MemberReadBack>& blocks) {
  const auto k = static_cast<std::size_t>(c);
  LoadState state;
  state.name = lc.name;
  state.title = lc.title;
  CaseLoads(model, lc, state);
  // Failures from before the solve are tested first: such a case was solved with zero loads, so
  // its outcome says nothing about the real ones. The solution is read only when none of these
  // tests applies.
  if (!in.failures[k].empty()) {
    state.failure = in.failures[k];
  } else if (unresisted[k]) {
    state.failure = std::string(kNoSolution) + ": a load acts in a direction that nothing resists";
  } else if (outcomes[k].overflow) {
    state.failure = ErrorWords(common::ErrorNumber::Overflow) + ": a value overflowed";
  } else if (!outcomes[k].Solved()) {
    state.failure = std::string(kNoSolution) + ": the loads set a mechanism in motion";
  } else {
    CaseResults(model, s, c, blocks, in.fixed[k], state);
  }
  return state;
}

// The solve of every case and their results, one case per thread; the system
// and the member blocks are released when it returns.
void CaseSolutions(const StudyDefinition& study, const StudyOptions& options, int threads,
                   const CaseInputs& in, StudyResults& results) {
  const analysis::FrameModel& model = study.model;
  SilentPoll poll;
  analysis::StructureStiffness k;
  analysis::AugmentedSystem s;
  std::vector<analysis::MemberReadBack> blocks;
  std::vector<analysis::CaseOutcome> outcomes;
  std::vector<char> unresisted;
  try {
    // Assemble fills k, PrepareCaseSystem joins it with the loads of the cases into s, and
    // SolveCases then works on s for the cases together.
    blocks = Assemble(model, k, options, poll);
    unresisted = analysis::PrepareCaseSystem(model, k, in.loads, s, poll, options.threads);
    // The stiffness is not needed after the system is prepared; letting k go here releases it
    // before the solve.
    k = {};
    analysis::SolverOptions solver;
    solver.threads = options.threads;
    outcomes = analysis::SolveCases(s, poll, solver);
  } catch (const common::NumberedError& e) {
    // An error at this stage belongs to the shared model rather than to one case, so the study
    // ends without results.
    throw InputError("the model " + study.model_path + " cannot be analysed: the run ends with " +
                     ErrorWords(e.Number()));
  }
  results.cases.resize(study.cases.size());
  // The threads only read the solved system and the blocks, and each call fills its own element of
  // the vector sized above.
  threads::ForEachItem(static_cast<std::int32_t>(study.cases.size()), threads, [&](std::int32_t c) {
    results.cases[static_cast<std::size_t>(c)] = CaseState(
        model, study.cases[static_cast<std::size_t>(c)], c, in, unresisted, outcomes, s, blocks);
  });
}

}  // namespace

// Forms the fixed-end forces of the one case and then follows the same path as the study's solve,
// so both get identical loads. failure should be empty on entry, as a text already there hides a
// new one.
std::vector<double> CaseNodalLoads(const analysis::FrameModel& model, const LoadCase& lc,
                                   std::string& failure) {
  return NodalLoadsWith(model, lc, FixedEndForcesOf(model, lc), failure);
}

StudyResults SolveStudy(const StudyDefinition& study, const StudyOptions& options) {
  const analysis::FrameModel& model = study.model;
  // Every state is computed whole by one thread, so that its bits are those of
  // a study on one thread.
  const int threads = threads::ThreadCount(options.threads);
  StudyResults results;
  results.study = study.study_path;
  results.model = study.model_path;
  // The inputs are a temporary that lives until CaseSolutions returns, so the fixed-end forces are
  // still at hand when the end forces are completed.
  CaseSolutions(study, options, threads, InputsOf(study, threads), results);
  results.combinations.resize(study.combinations.size());
  threads::ForEachItem(
      static_cast<std::int32_t>(study.combinations.size()), threads, [&](std::int32_t c) {
        const auto k = static_cast<std::size_t>(c);
        results.combinations[k] = Combine(model, study.combinations[k], results.cases);
      });
  // Envelopes refer to combinations by index, so they wait until that vector is complete.
  for (const Envelope& envelope : study.envelopes) {
    results.envelopes.push_back(EnvelopeOf(envelope, results.combinations));
  }
  return results;
}

}  // namespace tool
