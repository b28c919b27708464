#include "spframe_tool/study_json.h"

#include <fstream>
#include <nlohmann/json.hpp>

#include "spframe_tool/text_encoding.h"
#include "spframe_tool/tool_error.h"

namespace tool {

namespace {

using Json = nlohmann::ordered_json;

Json SixJson(const Six& v) { return Json(std::vector<double>(v.begin(), v.end())); }

Json LoadJson(const MemberLoad& load) {
  static const char* kKinds[] = {"distributed", "force", "moment"};
  Json j;
  j["kind"] = kKinds[static_cast<int>(load.kind)];
  j["from"] = load.from;
  j["to"] = load.to;
  j["start"] = std::vector<double>(load.start.begin(), load.start.end());
  j["end"] = std::vector<double>(load.end.begin(), load.end.end());
  return j;
}

Json ReactionJson(const StateReaction& r) {
  return Json{{"node", r.node},
              {"restrained", std::vector<bool>(r.restrained.begin(), r.restrained.end())},
              {"value", SixJson(r.value)}};
}

Json Names(const std::array<std::string, 6>& names) {
  return Json(std::vector<std::string>(names.begin(), names.end()));
}

Six ReadSix(const Json& j) {
  Six v{};
  for (std::size_t c = 0; c < 6 && c < j.size(); ++c)
    v[c] = j[c].is_null() ? 0.0 : j[c].get<double>();
  return v;
}

std::array<std::string, 6> ReadNames(const Json& j) {
  std::array<std::string, 6> v{};
  for (std::size_t c = 0; c < 6 && c < j.size(); ++c) v[c] = j[c].get<std::string>();
  return v;
}

StateReaction ReadReaction(const Json& j) {
  StateReaction r;
  r.node = j.at("node").get<std::int32_t>();
  for (std::size_t c = 0; c < 6; ++c) r.restrained[c] = j.at("restrained")[c].get<bool>();
  r.value = ReadSix(j.at("value"));
  return r;
}

LoadState ReadState(const Json& j, bool combination) {
  LoadState s;
  s.combination = combination;
  s.name = j.at("name").get<std::string>();
  s.title = j.value("title", "");
  if (j.contains("factors")) {
    for (auto& [name, factor] : j["factors"].items())
      s.factors.emplace_back(name, factor.get<double>());
  }
  s.solved = j.at("solved").get<bool>();
  if (j.contains("failure") && j["failure"].is_string())
    s.failure = j["failure"].get<std::string>();
  for (const Json& row : j.value("displacements", Json::array())) {
    s.displacement.push_back(ReadSix(row));
    std::array<bool, 6> free{};
    for (std::size_t c = 0; c < 6; ++c) free[c] = row[c].is_null();
    s.free.push_back(free);
  }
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
    if (s.nodal_loads.size() < node) s.nodal_loads.resize(node);
    s.nodal_loads[node - 1] = ReadSix(row.at("value"));
  }
  for (const Json& row : j.value("member_loads", Json::array())) {
    const auto member = static_cast<std::size_t>(row.at("member").get<std::int32_t>());
    if (s.member_loads.size() < member) s.member_loads.resize(member);
    MemberLoad load;
    const std::string kind = row.at("kind").get<std::string>();
    load.kind = kind == "force"    ? MemberLoad::Kind::Force
                : kind == "moment" ? MemberLoad::Kind::Moment
                                   : MemberLoad::Kind::Distributed;
    load.from = row.at("from").get<double>();
    load.to = row.at("to").get<double>();
    for (std::size_t c = 0; c < 3; ++c) {
      load.start[c] = row.at("start")[c].get<double>();
      load.end[c] = row.at("end")[c].get<double>();
    }
    s.member_loads[member - 1].push_back(load);
  }
  return s;
}

EnvelopeResults ReadEnvelope(const Json& j) {
  EnvelopeResults e;
  e.name = j.at("name").get<std::string>();
  e.combinations = j.at("combinations").get<std::vector<std::string>>();
  for (const Json& row : j.at("end_forces").at("max")) {
    e.end_force_max.push_back({ReadSix(row.at("i")), ReadSix(row.at("j"))});
    e.end_force_max_by.push_back({ReadNames(row.at("i_by")), ReadNames(row.at("j_by"))});
  }
  for (const Json& row : j.at("end_forces").at("min")) {
    e.end_force_min.push_back({ReadSix(row.at("i")), ReadSix(row.at("j"))});
    e.end_force_min_by.push_back({ReadNames(row.at("i_by")), ReadNames(row.at("j_by"))});
  }
  for (const char* which : {"max", "min"}) {
    const bool max = std::string(which) == "max";
    for (const Json& row : j.at("displacements").at(which)) {
      (max ? e.displacement_max : e.displacement_min).push_back(ReadSix(row.at("value")));
      (max ? e.displacement_max_by : e.displacement_min_by).push_back(ReadNames(row.at("by")));
    }
    for (const Json& row : j.at("reactions").at(which)) {
      (max ? e.reaction_max : e.reaction_min).push_back(ReadReaction(row));
      (max ? e.reaction_max_by : e.reaction_min_by).push_back(ReadNames(row.at("by")));
    }
  }
  return e;
}

}  // namespace

std::string StateJson(const LoadState& s) {
  Json j;
  j["name"] = s.name;
  j["title"] = s.title;
  if (s.combination) {
    Json factors = Json::object();
    for (const auto& [name, factor] : s.factors) factors[name] = factor;
    j["factors"] = factors;
  }
  j["solved"] = s.solved;
  j["failure"] = s.solved ? Json() : Json(s.failure);
  if (s.solved) {
    Json displacements = Json::array();
    for (std::size_t v = 0; v < s.displacement.size(); ++v) {
      Json row = Json::array();
      for (std::size_t c = 0; c < 6; ++c) {
        row.push_back(s.free[v][c] ? Json() : Json(s.displacement[v][c]));
      }
      displacements.push_back(row);
    }
    j["displacements"] = displacements;
    Json forces = Json::array();
    for (std::size_t m = 0; m < s.end_forces.size(); ++m) {
      forces.push_back(Json{{"member", m + 1},
                            {"i", SixJson(s.end_forces[m][0])},
                            {"j", SixJson(s.end_forces[m][1])}});
    }
    j["end_forces"] = forces;
    Json reactions = Json::array();
    for (const StateReaction& r : s.reactions) reactions.push_back(ReactionJson(r));
    j["reactions"] = reactions;
    const StateEquilibrium& q = s.equilibrium;
    j["equilibrium"] = Json{{"loads", SixJson(q.loads)},
                            {"reactions", SixJson(q.reactions)},
                            {"residual", SixJson(q.residual)},
                            {"relative_force", q.relative_force},
                            {"relative_moment", q.relative_moment}};
  }
  Json nodal = Json::array();
  for (std::size_t v = 0; v < s.nodal_loads.size(); ++v) {
    const Six& load = s.nodal_loads[v];
    if (std::all_of(load.begin(), load.end(), [](double x) { return x == 0.0; })) continue;
    nodal.push_back(Json{{"node", v + 1}, {"value", SixJson(load)}});
  }
  j["nodal_loads"] = nodal;
  Json member = Json::array();
  for (std::size_t m = 0; m < s.member_loads.size(); ++m) {
    for (const MemberLoad& load : s.member_loads[m]) {
      Json row = LoadJson(load);
      row["member"] = m + 1;
      member.push_back(row);
    }
  }
  j["member_loads"] = member;
  return j.dump(1);
}

std::string EnvelopeJson(const EnvelopeResults& e) {
  Json j;
  j["name"] = e.name;
  j["combinations"] = e.combinations;
  const auto forces = [&](const auto& values, const auto& by) {
    Json rows = Json::array();
    for (std::size_t m = 0; m < values.size(); ++m) {
      rows.push_back(Json{{"member", m + 1},
                          {"i", SixJson(values[m][0])},
                          {"j", SixJson(values[m][1])},
                          {"i_by", Names(by[m][0])},
                          {"j_by", Names(by[m][1])}});
    }
    return rows;
  };
  j["end_forces"] = Json{{"max", forces(e.end_force_max, e.end_force_max_by)},
                         {"min", forces(e.end_force_min, e.end_force_min_by)}};
  const auto nodes = [&](const auto& values, const auto& by) {
    Json rows = Json::array();
    for (std::size_t v = 0; v < values.size(); ++v) {
      rows.push_back(Json{{"node", v + 1}, {"value", SixJson(values[v])}, {"by", Names(by[v])}});
    }
    return rows;
  };
  j["displacements"] = Json{{"max", nodes(e.displacement_max, e.displacement_max_by)},
                            {"min", nodes(e.displacement_min, e.displacement_min_by)}};
  const auto reactions = [&](const auto& values, const auto& by) {
    Json rows = Json::array();
    for (std::size_t r = 0; r < values.size(); ++r) {
      Json row = ReactionJson(values[r]);
      row["by"] = Names(by[r]);
      rows.push_back(row);
    }
    return rows;
  };
  j["reactions"] = Json{{"max", reactions(e.reaction_max, e.reaction_max_by)},
                        {"min", reactions(e.reaction_min, e.reaction_min_by)}};
  return j.dump(1);
}

std::string StudyJson(const StudyResults& results, const std::vector<std::string>& cases,
                      const std::vector<std::string>& combinations,
                      const std::vector<std::string>& envelopes) {
  Json head;
  head["study"] = results.study;
  head["model"] = results.model;
  head["units"] = Json{{"displacements", "cm, rad"},
                       {"forces", "t"},
                       {"moments", "t m"},
                       {"distributed_loads", "t/m"},
                       {"positions", "m from end i"}};
  std::string text = head.dump(1);
  text.pop_back();  // the closing brace; the lists follow
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  const auto list = [&](const char* key, const std::vector<std::string>& parts) {
    text += ",\n \"";
    text += key;
    text += "\": [";
    for (std::size_t k = 0; k < parts.size(); ++k) {
      text += k == 0 ? "\n" : ",\n";
      text += parts[k];
    }
    text += "\n ]";
  };
  list("cases", cases);
  list("combinations", combinations);
  list("envelopes", envelopes);
  text += "\n}\n";
  return text;
}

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
