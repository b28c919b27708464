#pragma once

// The results of a study as plain data, for the study's own outputs and for
// any subcommand that shows them (a picture of a case, a combination or an
// envelope): one LoadState per load case and per combination, one
// EnvelopeResults per envelope. ReadStudyResults reads them back from the
// folder a study wrote (its study.json), ReadDiagrams a state's diagrams.csv
// or an envelope's diagram tables.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "spframe_tool/member_loads.h"
#include "spframe_tool/report_reader.h"

namespace tool {

// One support node's reaction in structure axes: Fx Fy Fz (t), Mx My Mz (t m);
// a free direction holds 0.
struct StateReaction {
  std::int32_t node = 0;
  std::array<bool, 6> restrained{};
  Six value{};
};

// Sums over the frame in structure axes, moments about the origin (t, t m):
// the loads (nodal and member loads), the reactions, and loads + reactions;
// the residual relative to the largest load force and moment.
struct StateEquilibrium {
  Six loads{}, reactions{}, residual{};
  double relative_force = 0, relative_moment = 0;
};

struct LoadState {
  std::string name;
  std::string title;
  bool combination = false;
  std::vector<std::pair<std::string, double>> factors;  // a combination's cases
  bool solved = false;
  std::string failure;  // why not, in words
  // By node - 1: ux uy uz (cm), rx ry rz (rad); `free` marks the free unknowns,
  // for which the report has no line (their value is what the solver left).
  std::vector<Six> displacement;
  std::vector<std::array<bool, 6>> free;
  // By member - 1: [0] end i, [1] end j, N Qy Qz Mt My Mz (t, t m) in member
  // axes, the forces the nodes exert on the member, fixed-end forces included.
  std::vector<std::array<Six, 2>> end_forces;
  std::vector<StateReaction> reactions;
  StateEquilibrium equilibrium;
  // The loads: at nodes by node - 1 (Fx Fy Fz in t, Mx My Mz in t m, structure
  // axes), and on members by member - 1 (member axes). A combination holds no
  // member loads of its own: CombinedMemberLoads forms them from its cases.
  std::vector<Six> nodal_loads;
  std::vector<std::vector<MemberLoad>> member_loads;
};

// The largest and the smallest value of every end force, displacement and
// reaction over the combinations, with the combination that governs each.
struct EnvelopeResults {
  std::string name;
  std::vector<std::string> combinations;
  std::vector<std::array<Six, 2>> end_force_max, end_force_min;
  std::vector<std::array<std::array<std::string, 6>, 2>> end_force_max_by, end_force_min_by;
  std::vector<Six> displacement_max, displacement_min;
  std::vector<std::array<std::string, 6>> displacement_max_by, displacement_min_by;
  std::vector<StateReaction> reaction_max, reaction_min;
  std::vector<std::array<std::string, 6>> reaction_max_by, reaction_min_by;
};

// The largest and the smallest value of each internal force (N Qy Qz Mt My
// Mz) along one member over an envelope's combinations, where it is (m from
// end i) and the combination that gives it; `known` is false for a member of
// an envelope none of whose combinations has results.
struct AlongMember {
  bool known = false;
  Six max{}, min{}, max_at{}, min_at{};
  std::array<std::string, 6> max_by, min_by;
};

struct StudyResults {
  std::string study;  // the study file
  std::string model;  // the model file
  std::vector<LoadState> cases;
  std::vector<LoadState> combinations;
  std::vector<EnvelopeResults> envelopes;
};

// One row of diagrams.csv: the internal forces at x m from end i.
struct DiagramPoint {
  std::int32_t member = 0;
  double x = 0;
  Six value{};
};

// The loads on member m (0-based) of a state: a case's own, or for a
// combination those of its cases (by name among `cases`) times the factors.
std::vector<MemberLoad> CombinedMemberLoads(const std::vector<LoadState>& cases,
                                            const LoadState& state, std::size_t m);

// Reads study.json of a study's output folder; InputError when it is missing
// or not such a document.
StudyResults ReadStudyResults(const std::string& folder);

// Reads the diagrams.csv of one case or combination (its folder), or another
// table of the same first columns (an envelope's diagrams_max.csv).
std::vector<DiagramPoint> ReadDiagrams(const std::string& state_folder,
                                       const std::string& file = "diagrams.csv");

}  // namespace tool
