/*
 * Turns one named state of a study into the report and extras that pictures otherwise take from a
 * run. LoadStudyState looks for the name among the cases, then the combinations, then the
 * envelopes, and checks the node and member counts before it builds anything indexed by them. A
 * case or combination gives one report; an envelope gives two, one for the largest and one for the
 * smallest internal forces, of which the second is kept only as end values. The forces along the
 * members come from tables in the subfolder that bears the state's name.
 */
#include "spframe_tool/plot_study.h"

#include <algorithm>
#include <filesystem>

#include "spframe_tool/tool_error.h"

namespace tool {
namespace {

// Has to run before ReportOf, which asks the model for the end nodes of every member that the
// state has forces for. Both counts must agree exactly; a state with fewer members is refused as
// well as one with more.
void CheckModel(std::size_t nodes, std::size_t members, const analysis::FrameModel& model,
                const std::string& name) {
  if (nodes != static_cast<std::size_t>(model.node.x.Bound()) ||
      members != static_cast<std::size_t>(model.member.first_node.Bound())) {
    throw InputError("the study's state " + name + " has " + std::to_string(nodes) + " nodes and " +
                     std::to_string(members) + " members, the model " +
                     std::to_string(model.node.x.Bound()) + " and " +
                     std::to_string(model.member.first_node.Bound()) +
                     ": the study belongs to another model");
  }
}

// The two ends come from separate tables so that an envelope can take end i from one extreme and
// end j from the other; a case passes the same table twice. Row m belongs to member m + 1, and
// at_j_from must have at least as many rows as at_i_from.
Report ReportOf(const std::vector<Six>& displacement, const std::vector<std::array<bool, 6>>& free,
                const std::vector<std::array<Six, 2>>& at_i_from,
                const std::vector<std::array<Six, 2>>& at_j_from,
                const analysis::FrameModel& model) {
  Report r;
  r.displacement = displacement;
  // Every direction counts as reported unless `free` marks it, so the empty `free` of an envelope
  // leaves them all reported.
  r.reported.assign(displacement.size(), std::array<bool, 6>{true, true, true, true, true, true});
  for (std::size_t n = 0; n < free.size() && n < r.reported.size(); ++n) {
    for (std::size_t k = 0; k < 6; ++k) r.reported[n][k] = !free[n][k];
  }
  for (std::size_t m = 0; m < at_i_from.size(); ++m) {
    ReportMember member;
    const auto number = static_cast<std::int32_t>(m + 1);
    member.node_i = model.member.first_node(number);
    member.node_j = model.member.second_node(number);
    member.end[0] = at_i_from[m][0];
    member.end[1] = at_j_from[m][1];
    r.members.push_back(member);
  }
  return r;
}

// The pointer leads into `states` and holds only while that vector is unchanged; null when no
// state has the name, which lets the caller try the next list.
const LoadState* FindState(const std::vector<LoadState>& states, const std::string& name) {
  for (const LoadState& s : states) {
    if (s.name == name) return &s;
  }
  return nullptr;
}

// Loads of one kind over the same stretch (or at the same place) added into
// one, so that a combination shows one value for each.
std::vector<MemberLoad> Merged(const std::vector<MemberLoad>& loads) {
  // Places are compared exactly, without a tolerance. Two loads of one kind from 0 to 4 with start
  // values 3 and 1 become one with 4, while a load from 0 to 2 stays apart. The order of first
  // appearance is kept.
  std::vector<MemberLoad> merged;
  for (const MemberLoad& load : loads) {
    auto same = std::find_if(merged.begin(), merged.end(), [&](const MemberLoad& m) {
      return m.kind == load.kind && m.from == load.from && m.to == load.to;
    });
    if (same == merged.end()) {
      merged.push_back(load);
      continue;
    }
    for (std::size_t k = 0; k < 3; ++k) {
      same->start[k] += load.start[k];
      same->end[k] += load.end[k];
    }
  }
  return merged;
}

// The internal forces along each member from a table of the state `name` in
// the study's folder, by member - 1.
std::vector<std::vector<std::pair<double, Six>>> StationsOf(const std::string& folder,
                                                            const std::string& name,
                                                            const std::string& file,
                                                            std::size_t members) {
  std::vector<std::vector<std::pair<double, Six>>> stations(members);
  for (const DiagramPoint& p :
       ReadDiagrams((std::filesystem::path(folder) / name).string(), file)) {
    const auto m = static_cast<std::size_t>(p.member - 1);
    // The member number is tested before the index is used, since for member 0 the subtraction
    // above does not give a usable index. Rows of members outside the model are passed over, and a
    // member without rows keeps an empty list, which a picture takes as linear between the ends.
    if (p.member >= 1 && m < members) stations[m].emplace_back(p.x, p.value);
  }
  return stations;
}

}  // namespace

std::vector<std::string> StudyStateNames(const StudyResults& results) {
  std::vector<std::string> names;
  for (const LoadState& s : results.cases) names.push_back(s.name);
  for (const LoadState& s : results.combinations) names.push_back(s.name);
  for (const EnvelopeResults& e : results.envelopes) names.push_back(e.name);
  return names;
}

StudyState LoadStudyState(const StudyResults& results, const std::string& folder,
                          const std::string& name, const analysis::FrameModel& model) {
  StudyState state;
  const LoadState* s = FindState(results.cases, name);
  if (s == nullptr) s = FindState(results.combinations, name);
  if (s != nullptr) {
    // Tested before the counts, so that a state that did not solve is told by its own failure and
    // not as one of another model.
    if (!s->solved) throw InputError("the study's state " + name + " did not solve: " + s->failure);
    CheckModel(s->displacement.size(), s->end_forces.size(), model, name);
    state.report = ReportOf(s->displacement, s->free, s->end_forces, s->end_forces, model);
    state.extras.name = s->name + (s->title.empty() ? "" : ": " + s->title);
    state.extras.nodal_loads = s->nodal_loads;
    state.reactions = s->reactions;
    state.extras.member_loads = s->member_loads;
    // Only when the combination brings no member loads of its own; otherwise they would be counted
    // twice.
    if (s->combination && state.extras.member_loads.empty()) {
      // A combination's member loads are its cases' times their factors.
      for (const auto& [case_name, factor] : s->factors) {
        const LoadState* c = FindState(results.cases, case_name);
        if (c == nullptr) continue;
        // The cases may have lists of different lengths. Growing to the longest keeps what earlier
        // cases have already added.
        if (state.extras.member_loads.size() < c->member_loads.size()) {
          state.extras.member_loads.resize(c->member_loads.size());
        }
        for (std::size_t m = 0; m < c->member_loads.size(); ++m) {
          for (const MemberLoad& load : c->member_loads[m]) {
            state.extras.member_loads[m].push_back(load.Scaled(factor));
          }
        }
      }
    }
    // Merged after the factors are applied, so that equal stretches from different cases add up
    // with their factors: 2 times 1.5 and 1 times 1 show as one load of 4.
    for (auto& loads : state.extras.member_loads) loads = Merged(loads);
    state.extras.stations = StationsOf(folder, name, "diagrams.csv", s->end_forces.size());
    return state;
  }
  for (const EnvelopeResults& e : results.envelopes) {
    if (e.name != name) continue;
    CheckModel(e.displacement_max.size(), e.end_force_max.size(), model, name);
    // The internal force at end i is minus the end force there: its largest
    // comes from the smallest end force, at end j from the largest.
    state.report = ReportOf(e.displacement_max, {}, e.end_force_min, e.end_force_max, model);
    // The extremes are swapped against the report above. With an end force at i between -3 and 5,
    // the internal force there lies between -5 and 3: the 3 comes from the smallest end force, the
    // -5 from the largest. The values stay end forces; no sign is turned here.
    const Report low = ReportOf(e.displacement_min, {}, e.end_force_max, e.end_force_min, model);
    // The bracket opened here is closed further down, where it is known whether the tables exist,
    // as in "E1 (envelope of A B; ends only)".
    state.extras.name = e.name + " (envelope of";
    for (const std::string& c : e.combinations) state.extras.name += " " + c;
    state.extras.envelope = true;
    for (const ReportMember& m : low.members) state.extras.low.push_back(m.end);
    // A folder written before envelopes had diagrams: their end values only.
    const std::filesystem::path tables = std::filesystem::path(folder) / name;
    // The tables are taken only as a pair, so that the largest and smallest values always have the
    // same detail.
    if (std::filesystem::exists(tables / "diagrams_max.csv") &&
        std::filesystem::exists(tables / "diagrams_min.csv")) {
      const std::size_t members = e.end_force_max.size();
      state.extras.stations = StationsOf(folder, name, "diagrams_max.csv", members);
      state.extras.low_stations = StationsOf(folder, name, "diagrams_min.csv", members);
      state.extras.name += ")";
    } else {
      state.extras.name += "; ends only)";
    }
    state.deformable = false;
    return state;
  }
  std::string known;
  for (const std::string& n : StudyStateNames(results)) known += (known.empty() ? "" : ", ") + n;
  throw InputError("the study has no case, combination or envelope " + name + " (it has " + known +
                   ")");
}

std::string StudyModelPath(const StudyResults& results, const std::string& folder) {
  namespace fs = std::filesystem;
  // With the folder /w/out/tower and the study named as ../tower.json, this is /w/out/.., and a
  // model tower.txt beside it becomes /w/tower.txt. An absolute study or model path replaces what
  // stands before it. The normalising works on the text alone and does not look at the disk.
  const fs::path beside =
      fs::absolute(folder).parent_path() / fs::path(results.study).parent_path();
  return (beside / results.model).lexically_normal().string();
}

}  // namespace tool
