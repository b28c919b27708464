/*
 * Turns study results into the text of study.json and reads that file back into the same
 * structures. Writing goes piece by piece: StudyJsonHead opens the document, StateJson and
 * EnvelopeJson each return one closed object, and the caller supplies the commas and list brackets
 * between them, so the pieces can be made independently. Reading parses the whole file into a
 * tree, from which ReadState and ReadEnvelope fill one state or envelope at a time. The two halves
 * share key names and the use of null, so a key changed in one has to change in the other.
 */
#include "spframe_tool/study_json.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>

#include "spframe_tool/run_results.h"
#include "spframe_tool/tool_error.h"

namespace tool {

namespace {

using Json = nlohmann::ordered_json;

// Null reads as 0, missing trailing entries stay 0 and entries past the sixth are ignored: [1,
// null, 3] gives 1, 0, 3, 0, 0, 0. The result cannot tell a null from a true zero, so ReadState
// looks at the row again where that matters.
Six ReadSix(const Json& j) {
  Six v{};
  for (std::size_t c = 0; c < 6 && c < j.size(); ++c)
    v[c] = j[c].is_null() ? 0.0 : j[c].get<double>();
  return v;
}

// Takes no null, unlike ReadSix: an entry that is not a string throws, and ReadStudyResults turns
// that into an InputError.
std::array<std::string, 6> ReadNames(const Json& j) {
  std::array<std::string, 6> v{};
  for (std::size_t c = 0; c < 6 && c < j.size(); ++c) v[c] = j[c].get<std::string>();
  return v;
}

// Keys other than these three are not looked at, so ReadEnvelope can pass in a row that also
// carries "by".
StateReaction ReadReaction(const Json& j) {
  StateReaction r;
  r.node = j.at("node").get<std::int32_t>();
  for (std::size_t c = 0; c < 6; ++c) r.restrained[c] = j.at("restrained")[c].get<bool>();
  r.value = ReadSix(j.at("value"));
  return r;
}

// The object holds no flag for `combination`; the caller knows it from the list the object stands
// in. Of the top-level keys only name and solved are required, because StateJson writes no result
// tables for a state that was not solved.
LoadState ReadState(const Json& j, bool combination) {
  LoadState s;
  s.combination = combination;
  s.name = j.at("name").get<std::string>();
  s.title = j.value("title", "");
  if (j.contains("factors")) {
    // An ordered_json object keeps the order of the file, so the factors come back in the order
    // they were written.
    for (auto& [name, factor] : j["factors"].items())
      s.factors.emplace_back(name, factor.get<double>());
  }
  s.solved = j.at("solved").get<bool>();
  // A solved state has null here, which leaves the failure text empty.
  if (j.contains("failure") && j["failure"].is_string())
    s.failure = j["failure"].get<std::string>();
  for (const Json& row : j.value("displacements", Json::array())) {
    s.displacement.push_back(ReadSix(row));
    std::array<bool, 6> free{};
    // ReadSix has already turned null into 0 in the displacement, so the free components have to
    // be taken from the raw row.
    for (std::size_t c = 0; c < 6; ++c) free[c] = row[c].is_null();
    s.free.push_back(free);
  }
  // The member number in the row is not read: the position alone gives the member, so the rows
  // must be complete and in member order.
  for (const Json& row : j.value("end_forces", Json::array())) {
    s.end_forces.push_back({ReadSix(row.at("i")), ReadSix(row.at("j"))});
  }
  for (const Json& row : j.value("reactions", Json::array()))
    s.reactions.push_back(ReadReaction(row));
  if (j.contains("equilibrium")) {
    const Json& q = j["equilibrium"];
    s.equilibrium.loads = ReadSix(q.at("loads"));
    s.equilibrium.reactions = ReadSix(q.at("reactions"));
    s.equilibrium.residual = ReadSix(q.at("residual"));
    s.equilibrium.relative_force = q.at("relative_force").get<double>();
    s.equilibrium.relative_moment = q.at("relative_moment").get<double>();
  }
  for (const Json& row : j.value("nodal_loads", Json::array())) {
    const auto node = static_cast<std::size_t>(row.at("node").get<std::int32_t>());
    // Only loaded nodes are listed, so the number in the row, counted from 1, decides the place. A
    // single row for node 5 gives five entries, the first four zero. Nodes after the last loaded
    // one get no entry, so the size can be below the number of nodes.
    if (s.nodal_loads.size() < node) s.nodal_loads.resize(node);
    s.nodal_loads[node - 1] = ReadSix(row.at("value"));
  }
  for (const Json& row : j.value("member_loads", Json::array())) {
    const auto member = static_cast<std::size_t>(row.at("member").get<std::int32_t>());
    if (s.member_loads.size() < member) s.member_loads.resize(member);
    MemberLoad load;
    const std::string kind = row.at("kind").get<std::string>();
    // The words must match kKinds in StateJson; any word other than "force" and "moment" is read
    // as a distributed load.
    load.kind = kind == "force"    ? MemberLoad::Kind::Force
                : kind == "moment" ? MemberLoad::Kind::Moment
                                   : MemberLoad::Kind::Distributed;
    load.from = row.at("from").get<double>();
    load.to = row.at("to").get<double>();
    for (std::size_t c = 0; c < 3; ++c) {
      load.start[c] = row.at("start")[c].get<double>();
      load.end[c] = row.at("end")[c].get<double>();
    }
    // Several rows may name the same member; its loads keep the order of the file.
    s.member_loads[member - 1].push_back(load);
  }
  return s;
}

// Every key is required here, as EnvelopeJson writes them all, even for empty lists.
EnvelopeResults ReadEnvelope(const Json& j) {
  EnvelopeResults e;
  e.name = j.at("name").get<std::string>();
  e.combinations = j.at("combinations").get<std::vector<std::string>>();
  for (const Json& row : j.at("end_forces_max")) {
    e.end_force_max.push_back({ReadSix(row.at("i")), ReadSix(row.at("j"))});
    // Values and names are pushed in step, so that entry m of the `_by` list names the
    // combinations behind entry m of the values.
    e.end_force_max_by.push_back({ReadNames(row.at("i_by")), ReadNames(row.at("j_by"))});
  }
  for (const Json& row : j.at("end_forces_min")) {
    e.end_force_min.push_back({ReadSix(row.at("i")), ReadSix(row.at("j"))});
    e.end_force_min_by.push_back({ReadNames(row.at("i_by")), ReadNames(row.at("j_by"))});
  }
  for (const char* which : {"max", "min"}) {
    const bool max = std::string(which) == "max";
    for (const Json& row : j.at(std::string("displacements_") + which)) {
      (max ? e.displacement_max : e.displacement_min).push_back(ReadSix(row.at("value")));
      (max ? e.displacement_max_by : e.displacement_min_by).push_back(ReadNames(row.at("by")));
    }
    for (const Json& row : j.at(std::string("reactions_") + which)) {
      (max ? e.reaction_max : e.reaction_min).push_back(ReadReaction(row));
      (max ? e.reaction_max_by : e.reaction_min_by).push_back(ReadNames(row.at("by")));
    }
  }
  return e;
}

}  // namespace

namespace {

// JSON text written directly: the tables are large, and a document tree of
// them would take many times their size.
std::string Text(const std::string& s) { return Json(s).dump(); }

// JSON has no infinity or NaN, so these become null. The comparison holds for -0.0 as well, which
// is therefore written as plain zero.
std::string Num(double v) {
  if (!std::isfinite(v)) return "null";
  return ShortNumber(v == 0.0 ? 0.0 : v);
}

// Follows the same rules as Num but appends in place, which spares a temporary string for each
// number of the large tables.
void AddNum(std::string& out, double v) {
  if (!std::isfinite(v)) {
    out += "null";
    return;
  }
  AppendShortNumber(out, v == 0.0 ? 0.0 : v);
}

void AddSix(std::string& out, const Six& v) {
  out += '[';
  for (std::size_t c = 0; c < 6; ++c) {
    if (c > 0) out += ',';
    AddNum(out, v[c]);
  }
  out += ']';
}

std::string SixText(const Six& v) {
  std::string out;
  AddSix(out, v);
  return out;
}

std::string ThreeText(const Vector3& v) {
  return "[" + Num(v[0]) + "," + Num(v[1]) + "," + Num(v[2]) + "]";
}

std::string NamesText(const std::array<std::string, 6>& names) {
  std::string out = "[";
  for (std::size_t c = 0; c < 6; ++c) out += (c ? "," : "") + Text(names[c]);
  return out + "]";
}

// The closing brace must stay the last character: EnvelopeJson takes it off to add one more key.
std::string ReactionText(const StateReaction& r) {
  std::string out = "{\"node\":" + std::to_string(r.node) + ",\"restrained\":[";
  for (std::size_t c = 0; c < 6; ++c) {
    out += std::string(c ? "," : "") + (r.restrained[c] ? "true" : "false");
  }
  return out + "],\"value\":" + SixText(r.value) + "}";
}

// "key": [ rows, one to a line ]
template <class Row>
void List(std::string& out, const char* key, std::size_t count, Row&& row) {
  // The leading comma means that the object must already hold a key. `row` gets a 0-based index
  // and appends its text without a separator; with no rows the list closes at once as [].
  out += ",\n  \"";
  out += key;
  out += "\": [";
  for (std::size_t k = 0; k < count; ++k) {
    out += k ? ",\n   " : "\n   ";
    row(out, k);
  }
  out += count ? "\n  ]" : "]";
}

}  // namespace

// The text ends at the closing brace, without comma or newline, since JsonLayout puts these
// between the pieces.
std::string StateJson(const LoadState& s) {
  std::string out = "  {\"name\": " + Text(s.name) + ", \"title\": " + Text(s.title);
  if (s.combination) {
    out += ", \"factors\": {";
    for (std::size_t k = 0; k < s.factors.size(); ++k) {
      out += (k ? ", " : "") + Text(s.factors[k].first) + ": " + Num(s.factors[k].second);
    }
    out += "}";
  }
  out += ", \"solved\": " + std::string(s.solved ? "true" : "false");
  out += ", \"failure\": " + (s.solved ? std::string("null") : Text(s.failure));
  if (s.solved) {
    List(out, "displacements", s.displacement.size(), [&](std::string& o, std::size_t v) {
      o += '[';
      for (std::size_t c = 0; c < 6; ++c) {
        if (c > 0) o += ',';
        // A free component is written as null whatever number the displacement holds, and
        // ReadState sets the flag again from that null.
        if (s.free[v][c]) {
          o += "null";
        } else {
          AddNum(o, s.displacement[v][c]);
        }
      }
      o += ']';
    });
    List(out, "end_forces", s.end_forces.size(), [&](std::string& o, std::size_t m) {
      o += "{\"member\":";
      o += std::to_string(m + 1);
      o += ",\"i\":";
      AddSix(o, s.end_forces[m][0]);
      o += ",\"j\":";
      AddSix(o, s.end_forces[m][1]);
      o += '}';
    });
    List(out, "reactions", s.reactions.size(),
         [&](std::string& o, std::size_t r) { o += ReactionText(s.reactions[r]); });
    const StateEquilibrium& q = s.equilibrium;
    out += ",\n  \"equilibrium\": {\"loads\":" + SixText(q.loads) +
           ",\"reactions\":" + SixText(q.reactions) + ",\"residual\":" + SixText(q.residual) +
           ",\"relative_force\":" + Num(q.relative_force) +
           ",\"relative_moment\":" + Num(q.relative_moment) + "}";
  }
  // Loads stand outside the block for solved states, so a failed state keeps them in the file.
  // Nodes whose six values are all zero are dropped: loads on nodes 2 and 5 alone give the indices
  // 1 and 4, written as nodes 2 and 5.
  std::vector<std::size_t> loaded;
  for (std::size_t v = 0; v < s.nodal_loads.size(); ++v) {
    const Six& load = s.nodal_loads[v];
    if (std::any_of(load.begin(), load.end(), [](double x) { return x != 0.0; })) {
      loaded.push_back(v);
    }
  }
  List(out, "nodal_loads", loaded.size(), [&](std::string& o, std::size_t k) {
    o += "{\"node\":" + std::to_string(loaded[k] + 1) +
         ",\"value\":" + SixText(s.nodal_loads[loaded[k]]) + "}";
  });
  // List needs a count and an index, so the loads of all members are laid out in one run, each
  // with its member. The pointers refer into `s`, which stays unchanged here.
  std::vector<std::pair<std::size_t, const MemberLoad*>> loads;
  for (std::size_t m = 0; m < s.member_loads.size(); ++m) {
    for (const MemberLoad& load : s.member_loads[m]) loads.emplace_back(m, &load);
  }
  // Indexed by the value of MemberLoad::Kind, so the order must follow that enumeration.
  static const char* kKinds[] = {"distributed", "force", "moment"};
  List(out, "member_loads", loads.size(), [&](std::string& o, std::size_t k) {
    const MemberLoad& l = *loads[k].second;
    o += "{\"member\":" + std::to_string(loads[k].first + 1) + ",\"kind\":\"" +
         kKinds[static_cast<int>(l.kind)] + "\",\"from\":" + Num(l.from) + ",\"to\":" + Num(l.to) +
         ",\"start\":" + ThreeText(l.start) + ",\"end\":" + ThreeText(l.end) + "}";
  });
  return out + "}";
}

std::string EnvelopeJson(const EnvelopeResults& e) {
  std::string out = "  {\"name\": " + Text(e.name) + ", \"combinations\": [";
  for (std::size_t k = 0; k < e.combinations.size(); ++k) {
    out += (k ? ", " : "") + Text(e.combinations[k]);
  }
  out += "]";
  // `values` and `by` are indexed together and must have the same length; only the length of
  // `values` is used.
  const auto forces = [&](const char* key, const auto& values, const auto& by) {
    List(out, key, values.size(), [&](std::string& o, std::size_t m) {
      o += "{\"member\":" + std::to_string(m + 1) + ",\"i\":" + SixText(values[m][0]) +
           ",\"j\":" + SixText(values[m][1]) + ",\"i_by\":" + NamesText(by[m][0]) +
           ",\"j_by\":" + NamesText(by[m][1]) + "}";
    });
  };
  forces("end_forces_max", e.end_force_max, e.end_force_max_by);
  forces("end_forces_min", e.end_force_min, e.end_force_min_by);
  const auto nodes = [&](const char* key, const auto& values, const auto& by) {
    List(out, key, values.size(), [&](std::string& o, std::size_t v) {
      o += "{\"node\":" + std::to_string(v + 1) + ",\"value\":" + SixText(values[v]) +
           ",\"by\":" + NamesText(by[v]) + "}";
    });
  };
  nodes("displacements_max", e.displacement_max, e.displacement_max_by);
  nodes("displacements_min", e.displacement_min, e.displacement_min_by);
  const auto reactions = [&](const char* key, const auto& values, const auto& by) {
    List(out, key, values.size(), [&](std::string& o, std::size_t r) {
      std::string row = ReactionText(values[r]);
      // Drops the closing brace so that "by" goes into the same object, then closes it again:
      // {"node":3,...} becomes {"node":3,...,"by":[...]}.
      row.pop_back();
      o += row + ",\"by\":" + NamesText(by[r]) + "}";
    });
  };
  reactions("reactions_max", e.reaction_max, e.reaction_max_by);
  reactions("reactions_min", e.reaction_min, e.reaction_min_by);
  return out + "}";
}

// Leaves the outer object open; JsonLayout goes on with a comma and the list of cases, and closes
// it at the end.
std::string StudyJsonHead(const StudyResults& results) {
  return "{\"study\": " + Text(results.study) + ", \"model\": " + Text(results.model) +
         ",\n \"units\": {\"displacements\": \"cm, rad\", \"forces\": \"t\", \"moments\": \"t m\", "
         "\"distributed_loads\": \"t/m\", \"positions\": \"m from end i\"}";
}

std::vector<MemberLoad> CombinedMemberLoads(const std::vector<LoadState>& cases,
                                            const LoadState& state, std::size_t m) {
  // The list may be shorter than the number of members, so a member past its end simply has no
  // loads.
  if (!state.combination)
    return m < state.member_loads.size() ? state.member_loads[m] : std::vector<MemberLoad>{};
  std::vector<MemberLoad> loads;
  // Loads are scaled and lined up, not merged: factor 1.5 on a case with two loads on this member
  // and 0.9 on a case with one give three loads. A name that matches no case adds nothing.
  for (const auto& [name, factor] : state.factors) {
    for (const LoadState& c : cases) {
      if (c.name != name || m >= c.member_loads.size()) continue;
      for (const MemberLoad& load : c.member_loads[m]) loads.push_back(load.Scaled(factor));
    }
  }
  return loads;
}

// Errors of syntax, missing keys and wrong types all derive from Json::exception, so one handler
// turns them into an InputError that names the file.
StudyResults ReadStudyResults(const std::string& folder) {
  const std::string path = folder + "/study.json";
  std::ifstream file(path, std::ios::binary);
  if (!file) throw InputError("no study results in " + folder + " (no study.json)");
  try {
    const Json j = Json::parse(file);
    StudyResults r;
    r.study = j.at("study").get<std::string>();
    r.model = j.at("model").get<std::string>();
    for (const Json& s : j.at("cases")) r.cases.push_back(ReadState(s, false));
    for (const Json& s : j.at("combinations")) r.combinations.push_back(ReadState(s, true));
    for (const Json& e : j.at("envelopes")) r.envelopes.push_back(ReadEnvelope(e));
    return r;
  } catch (const Json::exception& e) {
    throw InputError(path + " is not the results of a study: " + e.what());
  }
}

}  // namespace tool
