/*
 * Turns the text of a TOML study into a StudyDefinition whose loads are plain numbers, checked
 * against the model as they are read. ReadStudy parses the text to find the model, loads it and
 * hands the same text to ReadStudyText, which parses it again and reads cases, then combinations,
 * then envelopes. That order matters: combinations store indices into study.cases, and envelopes
 * store indices into study.combinations. One list of names runs through the three steps and keeps
 * them distinct. A Reader carries the path and the model to the helpers; its Fail throws, so
 * nothing after a failed check runs.
 */
#include "spframe_tool/study_definition.h"

#include <toml++/toml.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include "analysis/members/member_stiffness.h"
#include "common/error_number.h"
#include "spframe_tool/member_axes.h"
#include "spframe_tool/model_source.h"
#include "spframe_tool/text_encoding.h"
#include "spframe_tool/tool_error.h"

namespace tool {

namespace {

using ld = long double;

// Counts and numbers arrive as float; floor drops a fraction, so 12.7 counts as 12.
std::int32_t Count(float count) { return static_cast<std::int32_t>(std::floor(count)); }

// Where an error stands: the study file, the line of the node, the key.
class Reader {
 public:
  Reader(std::string path, const analysis::FrameModel& model)
      : path_(std::move(path)), model_(model) {}

  // Builds "path:line: key: message", as in "study.toml:12: cases.wind.title: a text in quotes is
  // needed". A null node, or one without a source line, leaves the line out. It does not return,
  // so callers dereference a value right after the check that calls it.
  [[noreturn]] void Fail(const toml::node* node, const std::string& key,
                         const std::string& message) const {
    std::string where = path_;
    if (node != nullptr && node->source().begin.line > 0) {
      where += ":" + std::to_string(node->source().begin.line);
    }
    throw InputError(where + ": " + key + ": " + message);
  }

  // Only the named keys may appear in a table: a typed key that nothing reads
  // would otherwise pass unnoticed.
  void OnlyKeys(const toml::table& table, const std::string& key,
                std::initializer_list<const char*> allowed) const {
    for (auto&& [name, node] : table) {
      const std::string text(name.str());
      if (std::none_of(allowed.begin(), allowed.end(), [&](const char* a) { return text == a; })) {
        std::string list;
        for (const char* a : allowed) list += std::string(list.empty() ? "" : ", ") + a;
        Fail(&node, key + "." + text, "unknown key (expected one of: " + list + ")");
      }
    }
  }

  // toml++ converts a whole number to double here, so z = 5 reads as well as z = 5.0. TOML also
  // allows inf and nan, which isfinite turns away before they can reach a load.
  double Number(const toml::node& node, const std::string& key) const {
    const std::optional<double> value = node.value<double>();
    if (!value || !std::isfinite(*value)) Fail(&node, key, "a number is needed");
    return *value;
  }

  std::string Text(const toml::node& node, const std::string& key) const {
    const std::optional<std::string> value = node.value<std::string>();
    if (!value) Fail(&node, key, "a text in quotes is needed");
    return *value;
  }

  // The reference points into the parsed tree and is good as long as the root table lives.
  const toml::table& Table(const toml::node& node, const std::string& key) const {
    const toml::table* table = node.as_table();
    if (table == nullptr) Fail(&node, key, "a table { ... } is needed");
    return *table;
  }

  // { x = .., y = .., z = .. }, each missing one 0.
  Vector3 Components(const toml::node& node, const std::string& key,
                     std::initializer_list<const char*> also = {}) const {
    const toml::table& table = Table(node, key);
    Vector3 v{};
    const char* names[3] = {"x", "y", "z"};
    for (auto&& [name, value] : table) {
      const std::string text(name.str());
      bool known = false;
      for (std::size_t c = 0; c < 3; ++c) {
        if (text == names[c]) {
          v[c] = Number(value, key + "." + text);
          known = true;
        }
      }
      // Keys in `also` are accepted but not read; the caller fetches them. For uniform = { z = -2,
      // from = 1 } the result is {0, 0, -2}, and ReadMemberLoad reads `from` itself.
      for (const char* a : also) known = known || text == a;
      if (!known) Fail(&value, key + "." + text, "unknown key (expected x, y, z)");
    }
    return v;
  }

  // Numbers and ranges ("5-8,12"), a number, or an array of numbers, each in
  // 1..count of what they name.
  std::vector<std::int32_t> Items(const toml::node& node, const std::string& key,
                                  std::int32_t count, const std::string& what) const {
    std::vector<std::int32_t> items;
    if (const auto text = node.value<std::string>()) {
      // ParseNumberList stops one number past `count`, and that number is kept, so the range check
      // below can name it in its message.
      items = ParseNumberList(*text, count);
      if (items.empty()) Fail(&node, key, "\"" + *text + "\" is not a list like \"5-8,12\"");
    } else if (const toml::array* array = node.as_array()) {
      for (const toml::node& item : *array) {
        const auto value = item.value<std::int64_t>();
        if (!value) Fail(&item, key, "whole numbers are needed");
        // Clamped before the cast to 32 bits, since a plain cast could wrap: 4294967297 would
        // become 1 and pass as a real item. Clamped to -1 or 2^30 it stays out of range and is
        // refused below.
        items.push_back(static_cast<std::int32_t>(std::clamp<std::int64_t>(*value, -1, 1 << 30)));
      }
    } else if (const auto value = node.value<std::int64_t>()) {
      items.push_back(static_cast<std::int32_t>(std::clamp<std::int64_t>(*value, -1, 1 << 30)));
    } else {
      Fail(&node, key, "a number, a list like \"5-8,12\" or an array of numbers is needed");
    }
    for (const std::int32_t item : items) {
      if (item < 1 || item > count) {
        Fail(&node, key,
             what + " " + std::to_string(item) + " does not exist (the model has " +
                 std::to_string(count) + ")");
      }
    }
    // Order and duplicates are kept: "5,5" gives item 5 twice, and a nodal or member load listed
    // that way is applied twice.
    return items;
  }

  const std::string& Path() const { return path_; }
  const analysis::FrameModel& Model() const { return model_; }

 private:
  std::string path_;
  // Held by reference, not copied, so the model must outlive the reader.
  const analysis::FrameModel& model_;
};

// A name for a folder: letters, digits, '_', '-' and '.', not starting with '.'.
bool FolderName(const std::string& name) {
  // Refusing a leading '.' also rules out "." and "..", which would name an existing folder.
  if (name.empty() || name[0] == '.' || name.size() > 100) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    // The cast is needed because isalnum is undefined for a negative char, which a byte of
    // non-ASCII text can be.
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.';
  });
}

// The tables of a [cases] or [combinations] in the order of the file.
std::vector<std::pair<std::string, const toml::node*>> InFileOrder(const toml::table& table) {
  // A toml++ table iterates by sorted key, so the source positions are what restores the order of
  // writing: [cases.wind] written before [cases.snow] comes first. The order fixes the indices
  // that combinations and envelopes store. The node pointers point into `table`.
  std::vector<std::pair<std::string, const toml::node*>> items;
  for (auto&& [name, node] : table) items.emplace_back(std::string(name.str()), &node);
  std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) {
    return a.second->source().begin < b.second->source().begin;
  });
  return items;
}

// Row k of `axes` is the member's axis k in structure components, so local[k] is the dot product
// of that row with the global vector. Summing in long double leaves one rounding to double at the
// end.
Vector3 ToMemberAxes(const Axes& axes, const Vector3& global) {
  Vector3 local{};
  for (std::size_t k = 0; k < 3; ++k) {
    ld sum = 0;
    for (std::size_t c = 0; c < 3; ++c)
      sum += static_cast<ld>(axes[k][c]) * static_cast<ld>(global[c]);
    local[k] = static_cast<double>(sum);
  }
  return local;
}

void AddNodalLoads(const Reader& r, const toml::table& entry, const std::string& key,
                   LoadCase& lc) {
  r.OnlyKeys(entry, key, {"nodes", "force", "moment"});
  const toml::node* nodes = entry.get("nodes");
  if (nodes == nullptr) r.Fail(&entry, key + ".nodes", "missing: which nodes the load acts on");
  const std::vector<std::int32_t> list =
      r.Items(*nodes, key + ".nodes", Count(r.Model().node_count), "node");
  // Force and moment are each optional; one left out stays zero and adds nothing.
  Vector3 force{}, moment{};
  if (const toml::node* f = entry.get("force")) force = r.Components(*f, key + ".force");
  if (const toml::node* m = entry.get("moment")) moment = r.Components(*m, key + ".moment");
  for (const std::int32_t node : list) {
    for (std::size_t c = 0; c < 3; ++c) {
      // Degrees of freedom count from 1 and slot 0 is unused. For node 3 and z (c = 2) the force
      // slot is 6 * 2 + 2 + 1 = 15 and the moment slot, three further on, is 18.
      const auto d = static_cast<std::size_t>(6 * (node - 1)) + c + 1;
      // Adds to what is there, so several entries on one node accumulate within the case.
      lc.nodal[d] = static_cast<double>(static_cast<ld>(lc.nodal[d]) + static_cast<ld>(force[c]));
      lc.nodal[d + 3] =
          static_cast<double>(static_cast<ld>(lc.nodal[d + 3]) + static_cast<ld>(moment[c]));
    }
  }
}

// One member load in the axes of the entry, for a member of `length` m.
MemberLoad ReadMemberLoad(const Reader& r, const toml::table& entry, const std::string& key,
                          const std::string& kind, double length, std::int32_t member) {
  // The caller has already found `kind` in the entry, so get() is not null here. A new caller must
  // keep to that.
  const toml::node& node = *entry.get(kind);
  const std::string at_key = key + "." + kind;
  const toml::table& t = r.Table(node, at_key);
  // Reads a distance from end i in metres; a key left out takes the fallback. Anything below zero
  // or beyond the member fails.
  const auto position = [&](const char* name, double fallback) {
    const toml::node* p = t.get(name);
    if (p == nullptr) return fallback;
    const double value = r.Number(*p, at_key + "." + name);
    // A position typed to a few digits may pass the length by a rounding.
    if (value < 0 || value > length * (1 + 1e-9) + 1e-12) {
      r.Fail(p, at_key + "." + name,
             "position " + std::to_string(value) + " m lies beyond member " +
                 std::to_string(member) + " (length " + std::to_string(length) + " m)");
    }
    // A value let through by the tolerance is pulled back to the exact length. On a 4 m member
    // 4.000000003 passes and becomes 4, so no load reaches past the end.
    return std::min(value, length);
  };
  MemberLoad load;
  if (kind == "uniform") {
    load.kind = MemberLoad::Kind::Distributed;
    // Equal start and end values make the load constant. Components checks the keys here, with
    // `from` and `to` let through; left out, they cover the whole member.
    load.start = load.end = r.Components(node, at_key, {"from", "to"});
    load.from = position("from", 0);
    load.to = position("to", length);
  } else if (kind == "trapezoid") {
    // The x, y and z sit one level down in `start` and `end`, so this table needs its own key
    // check; the other kinds get theirs from Components.
    r.OnlyKeys(t, at_key, {"from", "to", "start", "end"});
    load.kind = MemberLoad::Kind::Distributed;
    if (t.get("start") == nullptr || t.get("end") == nullptr) {
      r.Fail(&node, at_key, "needs start = { .. } and end = { .. } (t/m at from and to)");
    }
    load.start = r.Components(*t.get("start"), at_key + ".start");
    load.end = r.Components(*t.get("end"), at_key + ".end");
    load.from = position("from", 0);
    load.to = position("to", length);
  } else {
    load.kind = kind == "point" ? MemberLoad::Kind::Force : MemberLoad::Kind::Moment;
    load.start = r.Components(node, at_key, {"at"});
    if (t.get("at") == nullptr)
      r.Fail(&node, at_key + ".at", "missing: the distance from end i (m)");
    // A concentrated load has one place, stored in both fields. `at` was checked just above, so
    // the fallback of 0 does not come into play.
    load.from = load.to = position("at", 0);
    // Load moments are in t cm, as in the model; the member works in t m.
    if (load.kind == MemberLoad::Kind::Moment) {
      // For example 250 t cm becomes 2.5 t m. Nodal moments are not converted: LoadCase::nodal
      // stays in t cm.
      for (double& c : load.start) c /= 100.0;
    }
  }
  // Equal positions pass; a reversed pair is refused.
  if (load.kind == MemberLoad::Kind::Distributed && load.to < load.from) {
    r.Fail(&node, at_key, "'to' lies before 'from'");
  }
  return load;
}

// Reads one entry and appends a load to each listed member. The kind and the axes are settled once
// for the entry, while positions and rotation are worked out member by member.
void AddMemberLoads(const Reader& r, const toml::table& entry, const std::string& key,
                    LoadCase& lc) {
  r.OnlyKeys(entry, key, {"members", "axes", "uniform", "trapezoid", "point", "moment"});
  const toml::node* members = entry.get("members");
  if (members == nullptr) r.Fail(&entry, key + ".members", "missing: which members carry it");
  const std::vector<std::int32_t> list =
      r.Items(*members, key + ".members", Count(r.Model().member_count), "member");
  // Without an `axes` key the components are taken in structure axes and rotated below.
  bool member_axes = false;
  if (const toml::node* axes = entry.get("axes")) {
    const std::string text = r.Text(*axes, key + ".axes");
    if (text != "member" && text != "global") {
      r.Fail(axes, key + ".axes", "\"global\" or \"member\", not \"" + text + "\"");
    }
    member_axes = text == "member";
  }
  std::string kind;
  // Goes through the four kinds even after a match, so that a second one in the same entry is
  // refused rather than silently dropped.
  for (const char* k : {"uniform", "trapezoid", "point", "moment"}) {
    if (entry.get(k) == nullptr) continue;
    if (!kind.empty()) r.Fail(&entry, key, "one of uniform, trapezoid, point, moment per entry");
    kind = k;
  }
  if (kind.empty()) r.Fail(&entry, key, "needs one of uniform, trapezoid, point or moment");
  for (const std::int32_t m : list) {
    const double length = MemberLength(r.Model(), m);
    // Read afresh for each member because the limits depend on its length: with `to` left out, a 3
    // m and a 5 m member in one entry get 3 and 5, and a position that fits one may fail on the
    // other.
    MemberLoad load = ReadMemberLoad(r, entry, key, kind, length, m);
    // Both ends are rotated, as a trapezoid differs between them. With axes = "member" the
    // components are already local and are stored as read.
    if (!member_axes) {
      const Axes axes = MemberAxes(r.Model(), m);
      load.start = ToMemberAxes(axes, load.start);
      load.end = ToMemberAxes(axes, load.end);
    }
    lc.member_loads[static_cast<std::size_t>(m)].push_back(load);
  }
}

Vector3 Direction(const Reader& r, const toml::node& node, const std::string& key) {
  if (node.is_table()) return r.Components(node, key);
  std::string text = r.Text(node, key);
  double sign = 1;
  // The sign is cut off first so that one comparison serves both: "-Z" leaves sign = -1 and "Z",
  // giving {0, 0, -1}.
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
    sign = text[0] == '-' ? -1 : 1;
    text.erase(0, 1);
  }
  Vector3 v{};
  if (text == "X" || text == "x")
    v[0] = sign;
  else if (text == "Y" || text == "y")
    v[1] = sign;
  else if (text == "Z" || text == "z")
    v[2] = sign;
  else
    r.Fail(&node, key, "a direction such as \"-Z\" or { z = -1 } is needed");
  ld squares = 0;
  for (const double c : v) squares += static_cast<ld>(c) * static_cast<ld>(c);
  const ld norm = std::sqrt(squares);
  if (norm == 0) r.Fail(&node, key, "the direction is zero");
  for (double& c : v) c = static_cast<double>(static_cast<ld>(c) / norm);
  return v;
}

// Self-weight: unit weight (t/m3) times the section's A (cm2) along the
// direction, per metre of member length, on every member of the sections.
void AddSelfWeight(const Reader& r, const toml::node& node, const std::string& key, LoadCase& lc) {
  const toml::table& t = r.Table(node, key);
  r.OnlyKeys(t, key, {"unit_weight", "direction", "sections"});
  if (t.get("unit_weight") == nullptr) r.Fail(&node, key + ".unit_weight", "missing (t/m3)");
  const double gamma = r.Number(*t.get("unit_weight"), key + ".unit_weight");
  // Without a `direction` key the weight acts along negative structure Z.
  Vector3 direction = {0, 0, -1};
  if (const toml::node* d = t.get("direction")) direction = Direction(r, *d, key + ".direction");
  const analysis::FrameModel& model = r.Model();
  // Without a `sections` key the set stays empty, and the loop below takes that to mean every
  // section. A set also makes repeated numbers harmless: a member gets the load once.
  std::set<std::int32_t> sections;
  if (const toml::node* s = t.get("sections")) {
    for (const std::int32_t k :
         r.Items(*s, key + ".sections", Count(model.section_count), "section"))
      sections.insert(k);
  }
  for (std::int32_t m = 1; m <= Count(model.member_count); ++m) {
    const float section = model.member.section_number(m);
    if (!sections.empty() && sections.count(static_cast<std::int32_t>(section)) == 0) continue;
    const ld area = static_cast<ld>(model.section.A.At(static_cast<ld>(section)));  // cm2
    // Dividing by 10000 turns cm2 into m2: a unit weight of 7.85 t/m3 and an area of 100 cm2 give
    // 7.85 * 100 / 10000 = 0.0785 t/m.
    const ld w = static_cast<ld>(gamma) * area / 10000.0L;                          // t/m
    Vector3 global{};
    for (std::size_t c = 0; c < 3; ++c)
      global[c] = static_cast<double>(w * static_cast<ld>(direction[c]));
    const Vector3 local = ToMemberAxes(MemberAxes(model, m), global);
    // Same value at both ends over the full length, hence a uniform load. It is appended, so it
    // adds to the member loads of the case already read.
    lc.member_loads[static_cast<std::size_t>(m)].push_back(
        {MemberLoad::Kind::Distributed, 0.0, MemberLength(model, m), local, local});
  }
}

// Sizes the load arrays first, because the Add functions index them by node and member number
// without resizing. Every item number has passed Items or comes from a loop up to the model's own
// count.
LoadCase ReadCase(const Reader& r, const std::string& name, const toml::node& node) {
  const std::string key = "cases." + name;
  const toml::table& t = r.Table(node, key);
  r.OnlyKeys(t, key, {"title", "nodal_loads", "member_loads", "self_weight"});
  const analysis::FrameModel& model = r.Model();
  LoadCase lc;
  lc.name = name;
  if (const toml::node* title = t.get("title")) lc.title = r.Text(*title, key + ".title");
  // One element more than the degrees of freedom, since they count from 1: 10 nodes need 61. The
  // member list below has a spare element 0 for the same reason.
  lc.nodal.assign(static_cast<std::size_t>(6 * Count(model.node_count)) + 1, 0.0);
  lc.member_loads.resize(static_cast<std::size_t>(Count(model.member_count)) + 1);
  // Lets a key hold either one table or an array of tables, and calls `add` for each. Array items
  // carry their index from 0 in the key, so an error in the second one reads
  // cases.wind.member_loads[1].
  const auto each = [&](const char* list, auto&& add) {
    const toml::node* items = t.get(list);
    if (items == nullptr) return;
    const std::string at = key + "." + list;
    if (items->is_table()) {
      add(*items->as_table(), at);
      return;
    }
    const toml::array* array = items->as_array();
    if (array == nullptr) r.Fail(items, at, "a table or an array of tables is needed");
    for (std::size_t k = 0; k < array->size(); ++k) {
      const std::string item_key = at + "[" + std::to_string(k) + "]";
      add(r.Table(*array->get(k), item_key), item_key);
    }
  };
  each("nodal_loads",
       [&](const toml::table& e, const std::string& k) { AddNodalLoads(r, e, k, lc); });
  each("member_loads",
       [&](const toml::table& e, const std::string& k) { AddMemberLoads(r, e, k, lc); });
  each("self_weight",
       [&](const toml::table& e, const std::string& k) { AddSelfWeight(r, e, k, lc); });
  return lc;
}

// The model's own nodal loads as a case, when any is not zero.
bool ModelLoadCase(const analysis::FrameModel& model, LoadCase& lc) {
  // The case is filled in even when the result is false; the caller then drops it, so a model
  // without loads does not produce an empty case.
  lc.name = kModelCaseName;
  lc.title = "nodal loads of the model file";
  lc.nodal.assign(static_cast<std::size_t>(6 * Count(model.node_count)) + 1, 0.0);
  lc.member_loads.resize(static_cast<std::size_t>(Count(model.member_count)) + 1);
  bool any = false;
  for (std::int32_t v = 1; v <= Count(model.node_count); ++v) {
    for (int k = 1; k <= 6; ++k) {
      const float value = model.load[analysis::ComponentSlot(k)].At(static_cast<ld>(v));
      // Uses the same numbering as AddNodalLoads: component 3 of node 2 goes to 6 * 1 + 3 = 9.
      lc.nodal[static_cast<std::size_t>(6 * (v - 1) + k)] = static_cast<double>(value);
      any = any || value != 0;
    }
  }
  return any;
}

// Gives the index of the first match, or names.size() when there is none; callers must test for
// that before using it as an index.
std::size_t Find(const std::vector<std::string>& names, const std::string& name) {
  return static_cast<std::size_t>(std::find(names.begin(), names.end(), name) - names.begin());
}

// Takes `name` for a state (a case, combination or envelope) at `key`: a name
// that can be a folder's and that no earlier state has; `used` is the message
// when one has.
void TakeName(const Reader& r, const toml::node* item, const std::string& key,
              const std::string& name, std::vector<std::string>& names,
              const char* used = "the name is used twice") {
  if (!FolderName(name)) r.Fail(item, key, "a name of letters, digits, '_', '-' and '.' is needed");
  // `names` runs on from cases through combinations to envelopes, so an envelope cannot reuse the
  // name of a case either.
  if (Find(names, name) < names.size()) r.Fail(item, key, used);
  names.push_back(name);
}

void ReadCombinations(const Reader& r, const toml::table& root, StudyDefinition& study,
                      std::vector<std::string>& names) {
  // Listed in the order of study.cases, so that what Find returns is the case index to store.
  std::vector<std::string> cases;
  for (const LoadCase& lc : study.cases) cases.push_back(lc.name);
  const toml::node* node = root.get("combinations");
  if (node == nullptr) return;
  for (const auto& [name, item] : InFileOrder(r.Table(*node, "combinations"))) {
    const std::string key = "combinations." + name;
    TakeName(r, item, key, name, names);
    Combination combination;
    combination.name = name;
    for (auto&& [case_key, factor] : r.Table(*item, key)) {
      const std::string case_name(case_key.str());
      // This key is read as the combination's title, not as a factor; any other key has to be the
      // name of a case.
      if (case_name == "title") {
        combination.title = r.Text(factor, key + ".title");
        continue;
      }
      const std::size_t index = Find(cases, case_name);
      if (index == cases.size()) {
        r.Fail(&factor, key + "." + case_name, "no load case of that name");
      }
      combination.factors.emplace_back(index, r.Number(factor, key + "." + case_name));
    }
    if (combination.factors.empty()) r.Fail(item, key, "the combination names no load case");
    // The table yields its keys alphabetically. Pairs compare by index first, so the sort puts the
    // factors in the order of study.cases.
    std::stable_sort(combination.factors.begin(), combination.factors.end());
    study.combinations.push_back(combination);
  }
}

void ReadEnvelopes(const Reader& r, const toml::table& root, StudyDefinition& study,
                   std::vector<std::string>& names) {
  const toml::node* node = root.get("envelopes");
  if (node == nullptr) return;
  // Needs study.combinations complete. A load case named here is not found, as an envelope spans
  // combinations alone.
  std::vector<std::string> combinations;
  for (const Combination& c : study.combinations) combinations.push_back(c.name);
  for (const auto& [name, item] : InFileOrder(r.Table(*node, "envelopes"))) {
    const std::string key = "envelopes." + name;
    TakeName(r, item, key, name, names);
    const toml::array* array = item->as_array();
    if (array == nullptr || array->empty()) {
      r.Fail(item, key, "an array of combination names is needed");
    }
    Envelope envelope;
    envelope.name = name;
    for (const toml::node& c : *array) {
      const std::string text = r.Text(c, key);
      const std::size_t index = Find(combinations, text);
      if (index == combinations.size()) r.Fail(&c, key, "no combination named \"" + text + "\"");
      envelope.combinations.push_back(index);
    }
    study.envelopes.push_back(envelope);
  }
}

// Turns the parser's own exception into an InputError of the same "path:line:" form as
// Reader::Fail, so callers have one type to catch.
toml::table ParseToml(const std::string& text, const std::string& path) {
  try {
    return toml::parse(text, path);
  } catch (const toml::parse_error& e) {
    throw InputError(path + ":" + std::to_string(e.source().begin.line) + ": " +
                     std::string(e.description()));
  }
}

}  // namespace

// The outer list has an element per member even without loads, so its size says nothing; the inner
// lists have to be looked at.
bool LoadCase::HasMemberLoads() const {
  return std::any_of(member_loads.begin(), member_loads.end(),
                     [](const auto& loads) { return !loads.empty(); });
}

std::vector<std::int32_t> ParseNumberList(const std::string& text, std::int32_t limit) {
  std::vector<std::int32_t> out;
  std::stringstream parts(text);
  std::string part;
  // Reads one number with spaces around it allowed. Digits alone are accepted, so a sign fails,
  // and at most nine of them, so that stoll and the later cast to 32 bits cannot overflow.
  const auto number = [](const std::string& s, std::int64_t& value) {
    const auto first = s.find_first_not_of(' '), last = s.find_last_not_of(' ');
    if (first == std::string::npos) return false;
    const std::string t = s.substr(first, last - first + 1);
    if (t.empty() || t.size() > 9 || !std::all_of(t.begin(), t.end(), ::isdigit)) return false;
    value = std::stoll(t);
    return true;
  };
  // Text without any part, such as "", gives an empty list. An empty part fails, so "5,,6" is
  // refused, but getline yields nothing after a final comma and "5," reads as 5.
  while (std::getline(parts, part, ',')) {
    const std::size_t dash = part.find('-');
    std::int64_t a = 0, b = 0;
    if (dash == std::string::npos) {
      if (!number(part, a)) return {};
      // The tests run left to right, so a and b are both read before they are compared. "-3" fails
      // on the empty text before the dash, "8-5" on b < a. The cap on the span bounds the loop
      // below even when `limit` is large.
      b = a;
    } else if (!number(part.substr(0, dash), a) || !number(part.substr(dash + 1), b) || b < a ||
               b - a > 10000000) {
      return {};
    }
    for (std::int64_t k = a; k <= b; ++k) {
      out.push_back(static_cast<std::int32_t>(k));
      // With a limit of 10, "8-20" gives 8, 9, 10, 11 and ends there; text after that point is not
      // checked. The excess number tells the caller that the list went too far.
      if (k > limit) return out;
    }
  }
  return out;
}

double MemberLength(const analysis::FrameModel& model, std::int32_t member) {
  try {
    const auto at_i = static_cast<ld>(model.member.first_node(member));
    const auto at_j = static_cast<ld>(model.member.second_node(member));
    const analysis::MemberGeometry g = analysis::FormMemberGeometry(
        model.node.x.At(at_i), model.node.y.At(at_i), model.node.z.At(at_i), model.node.x.At(at_j),
        model.node.y.At(at_j), model.node.z.At(at_j));
    // g.L is in cm and the study works in metres: 350 becomes 3.5.
    return static_cast<double>(static_cast<ld>(g.L) / 100.0L);
  } catch (const common::NumberedError&) {
    // Raised again as an InputError that names the member, since the numbered error is not of the
    // type a caller here reports.
    throw InputError("member " + std::to_string(member) +
                     " has its end nodes outside the model or at one place: the run ends with "
                     "解けません (cannot solve)");
  }
}

StudyDefinition ReadStudyText(const std::string& text, const std::string& path,
                              const analysis::FrameModel& model, const std::string& model_path) {
  const toml::table root = ParseToml(text, path);
  const Reader r(path, model);
  // "model" is allowed though it is not read here: ReadStudy has used it before passing the text
  // on.
  r.OnlyKeys(root, "(top level)",
             {"model", "model_loads", "stations", "cases", "combinations", "envelopes"});
  StudyDefinition study;
  study.study_path = path;
  study.model_path = model_path;
  study.model = model;
  // Left out, the default from StudyDefinition stands.
  if (const toml::node* s = root.get("stations")) {
    const auto value = s->value<std::int64_t>();
    if (!value || *value < 1 || *value > 1000)
      r.Fail(s, "stations", "a whole number 1..1000 is needed");
    study.stations = static_cast<int>(*value);
  }
  std::vector<std::string> names;
  bool model_loads = true;
  if (const toml::node* m = root.get("model_loads")) {
    const auto value = m->value<bool>();
    if (!value) r.Fail(m, "model_loads", "true or false is needed");
    model_loads = *value;
  }
  LoadCase own;
  // When used, the model's own loads become case 0 and hold the name "model". With model_loads =
  // false, or when they are all zero, the name is free for a case of the study.
  if (model_loads && ModelLoadCase(model, own)) {
    study.cases.push_back(own);
    names.push_back(own.name);
  }
  if (const toml::node* cases = root.get("cases")) {
    for (const auto& [name, item] : InFileOrder(r.Table(*cases, "cases"))) {
      const std::string key = "cases." + name;
      // TOML refuses a key given twice in one table, so among cases the clash left to catch is the
      // one with the model's own case, which gets its own message.
      TakeName(r, item, key, name, names,
               name == kModelCaseName ? "the name is taken by the model file's own loads"
                                      : "the name is used twice");
      study.cases.push_back(ReadCase(r, name, *item));
    }
  }
  if (study.cases.empty()) r.Fail(&root, "cases", "the study has no load case");
  // Must come after the cases and before the envelopes, since each step looks up names that the
  // one before it has stored.
  ReadCombinations(r, root, study, names);
  ReadEnvelopes(r, root, study, names);
  return study;
}

StudyDefinition ReadStudy(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code error;
  // The error_code overload makes a failed lookup return false instead of throwing a filesystem
  // error.
  if (!fs::is_regular_file(path, error)) throw InputError("no such study file: " + path);
  const std::string text = ReadFileBytes(path);
  const toml::table root = ParseToml(text, path);
  const toml::node* model = root.get("model");
  // The is_string test is what lets the value be dereferenced below.
  if (model == nullptr || !model->is_string()) {
    throw InputError(path + ": model: missing: the model file, relative to the study file");
  }
  const std::string model_path = *model->value<std::string>();
  const fs::path folder = fs::path(path).parent_path();
  // The model path is taken from the study's folder, not the working directory. An absolute path
  // replaces the folder, and a study given by bare name has an empty folder, which leaves the path
  // as it is.
  const std::string model_file = (folder / model_path).string();
  if (!fs::is_regular_file(model_file, error)) {
    throw InputError(path + ":" + std::to_string(model->source().begin.line) +
                     ": model: no such model file: " + model_file);
  }
  analysis::FrameModel frame;
  try {
    frame = LoadModel(model_file);
  } catch (const InputError& e) {
    const std::string why = e.what();
    // The hint is chosen by the wording of LoadModel's message, so a change to that text would
    // switch to the other hint without any error.
    const bool tag = why.find("first field is not SPF") != std::string::npos;
    throw InputError(path + ":" + std::to_string(model->source().begin.line) + ": model: " + why +
                     (tag ? " (the program says 立体ラーメン用のデータファイルではありません。)"
                          : " (the program's run ends with 解けません, cannot solve)"));
  }
  StudyDefinition study = ReadStudyText(text, path, frame, model_path);
  // Set here because ReadStudyText gets the model already loaded and does not know the file;
  // studies read through it directly leave this empty.
  study.model_file = model_file;
  return study;
}

}  // namespace tool
