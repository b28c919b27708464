#include <array>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "spframe_tool/command_line.h"
#include "spframe_tool/commands.h"
#include "spframe_tool/equilibrium_verdict.h"
#include "spframe_tool/member_axes.h"
#include "spframe_tool/run_results.h"
#include "spframe_tool/text_encoding.h"
#include "spframe_tool/tool_error.h"

namespace tool {
namespace {

using Json = nlohmann::ordered_json;

const char* const kDisplacementKeys[6] = {"ux", "uy", "uz", "rx", "ry", "rz"};

std::string CsvText(const std::string& text) {
  if (text.find_first_of(",\"\n\r") == text.npos) return text;
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

// A number as JSON: a whole number in its shortest text (4, 1e+15 stays a
// double) as an integer, anything else as the double of that text, so that the
// document and the CSV tables give the same value.
Json Number(double value) {
  const std::string text = ShortNumber(value);
  if (text.find_first_not_of("-0123456789") == text.npos && text != "-0") {
    return Json(std::stoll(text));
  }
  return Json(std::stod(text));
}

Json Number(float value) { return Number(std::stod(ShortNumber(value))); }

double Length(const analysis::FrameModel& model, std::int32_t m) {
  const auto a = NodePosition(model, model.member.first_node(m));
  const auto b = NodePosition(model, model.member.second_node(m));
  return std::sqrt((b[0] - a[0]) * (b[0] - a[0]) + (b[1] - a[1]) * (b[1] - a[1]) +
                   (b[2] - a[2]) * (b[2] - a[2]));
}

// One table: a header row and rows of cells, written as CSV or as a JSON array
// of objects with the given keys.
struct Table {
  std::string name;
  std::vector<std::string> headers;     // CSV headers with units
  std::vector<std::string> keys;        // JSON keys
  std::vector<std::vector<Json>> rows;  // numbers, text, or null for a free value
};

// The six values of a row, null where `present` is false.
template <class Values>
void AddSix(std::vector<Json>& row, const Values& values, const std::array<bool, 6>& present) {
  for (std::size_t k = 0; k < 6; ++k) row.push_back(present[k] ? Number(values[k]) : Json());
}

constexpr std::array<bool, 6> kAllSix = {true, true, true, true, true, true};

std::vector<Table> Tables(const RunResults& run) {
  const analysis::FrameModel& model = run.model;
  std::vector<Table> tables(5);
  Table& nodes = tables[0];
  nodes = {"nodes", {"node", "x [m]", "y [m]", "z [m]"}, {"node", "x", "y", "z"}, {}};
  for (std::int32_t n = 1; n <= model.node.x.Bound(); ++n) {
    nodes.rows.push_back(
        {Json(n), Number(model.node.x(n)), Number(model.node.y(n)), Number(model.node.z(n))});
  }
  Table& members = tables[1];
  members = {
      "members",
      {"member", "node i", "node j", "end condition", "section", "angle [deg]", "length [m]"},
      {"member", "node_i", "node_j", "end_condition", "section", "angle", "length"},
      {}};
  for (std::int32_t m = 1; m <= model.member.first_node.Bound(); ++m) {
    members.rows.push_back(
        {Json(m), Number(model.member.first_node(m)), Number(model.member.second_node(m)),
         Json(ToUtf8(model.member.release_code(m))), Number(model.member.section_number(m)),
         Number(model.member.rotation_angle(m)), Number(Length(model, m))});
  }
  Table& displacements = tables[2];
  displacements = {"displacements",
                   {"node", "ux [cm]", "uy [cm]", "uz [cm]", "rx [rad]", "ry [rad]", "rz [rad]"},
                   {"node", "ux", "uy", "uz", "rx", "ry", "rz"},
                   {}};
  for (std::size_t n = 0; n < run.report.displacement.size(); ++n) {
    std::vector<Json> row = {Json(n + 1)};
    AddSix(row, run.report.displacement[n], run.report.reported[n]);
    displacements.rows.push_back(row);
  }
  Table& forces = tables[3];
  forces = {
      "member_forces",
      {"member", "end", "node", "N [t]", "Qy [t]", "Qz [t]", "Mt [t m]", "My [t m]", "Mz [t m]"},
      {"member", "end", "node", "N", "Qy", "Qz", "Mt", "My", "Mz"},
      {}};
  for (std::size_t m = 0; m < run.report.members.size(); ++m) {
    const ReportMember& member = run.report.members[m];
    for (int end = 0; end < 2; ++end) {
      std::vector<Json> row = {Json(m + 1), Json(end == 0 ? "i" : "j"),
                               Number(end == 0 ? member.node_i : member.node_j)};
      AddSix(row, member.end[static_cast<std::size_t>(end)], kAllSix);
      forces.rows.push_back(row);
    }
  }
  Table& reactions = tables[4];
  reactions = {"reactions",
               {"node", "Fx [t]", "Fy [t]", "Fz [t]", "Mx [t m]", "My [t m]", "Mz [t m]"},
               {"node", "Fx", "Fy", "Fz", "Mx", "My", "Mz"},
               {}};
  for (const Reaction& r : run.statics.reactions) {
    std::vector<Json> row = {Json(r.node)};
    AddSix(row, r.value, r.restrained);
    reactions.rows.push_back(row);
  }
  return tables;
}

// A cell as CSV: text quoted where it must be, null empty, numbers in their
// shortest text.
std::string CsvCell(const Json& cell) {
  if (cell.is_null()) return "";
  if (cell.is_string()) return CsvText(cell.get<std::string>());
  if (cell.is_number_integer()) return std::to_string(cell.get<std::int64_t>());
  return ShortNumber(cell.get<double>());
}

std::string Csv(const Table& t) {
  std::ostringstream out;
  for (std::size_t c = 0; c < t.headers.size(); ++c) out << (c ? "," : "") << t.headers[c];
  out << "\n";
  for (const auto& row : t.rows) {
    for (std::size_t c = 0; c < row.size(); ++c) out << (c ? "," : "") << CsvCell(row[c]);
    out << "\n";
  }
  return out.str();
}

// The document: the files, the units, every table as an array of objects, the
// free unknowns and the equilibrium residuals. Bytes that are not UTF-8 (a
// file name) are replaced, so the document always parses.
std::string JsonDocument(const RunResults& run, const std::vector<Table>& tables) {
  Json root;
  root["model"] = run.files.model;
  root["report"] = run.files.report;
  root["units"] = {{"length", "m"},
                   {"displacement", "cm"},
                   {"rotation", "rad"},
                   {"force", "t"},
                   {"moment", "t m"}};
  for (const Table& t : tables) {
    Json rows = Json::array();
    for (const auto& cells : t.rows) {
      Json row = Json::object();
      for (std::size_t c = 0; c < t.keys.size(); ++c) row[t.keys[c]] = cells[c];
      rows.push_back(std::move(row));
    }
    root[t.name] = std::move(rows);
  }
  Json free = Json::array();
  for (const FreeUnknown& u : run.statics.free) {
    free.push_back({{"node", u.node}, {"direction", kDisplacementKeys[u.direction]}});
  }
  root["free_unknowns"] = std::move(free);
  const Equilibrium& e = run.statics.equilibrium;
  static const char* const kStates[3] = {"within_digits", "within_conditioning", "mechanism"};
  const EquilibriumVerdict verdict = JudgeEquilibrium(run.model, run.report, run.statics);
  root["equilibrium"] = {{"relative_force_residual", Number(e.relative_force)},
                         {"relative_moment_residual", Number(e.relative_moment)},
                         {"verdict", kStates[static_cast<int>(verdict.state)]},
                         {"verdict_text", verdict.text}};
  return root.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

}  // namespace

int RunExport(const Args& args, std::ostream& out, std::ostream& err) {
  OptionTable known;
  AddRunOptions(known);
  known.flags = {"--csv", "--json", "--force"};
  known.with_value.insert("--output");
  known.aliases["-o"] = "--output";
  const Arguments a = ParseArguments(args, known);
  if (a.Has("--csv") == a.Has("--json")) throw UsageError("give one of --csv and --json");
  const RunResults run = LoadRun(a);
  const std::vector<Table> tables = Tables(run);
  const bool force = a.Has("--force");
  if (a.Has("--json")) {
    const std::string path = a.Value("--output", "-");
    if (path == "-") {
      out << JsonDocument(run, tables);
    } else {
      WriteNewFile(path, JsonDocument(run, tables), force);
      err << "wrote " << path << "\n";
    }
    return kExitSuccess;
  }
  // Every target is checked before the first is written: nothing is written on
  // an error. A missing folder is made after the checks.
  const std::filesystem::path folder = a.Value("--output", ".");
  std::error_code error;
  const bool folder_exists = std::filesystem::exists(folder, error);
  if (folder_exists && !std::filesystem::is_directory(folder, error)) {
    throw InputError("cannot write the tables into " + folder.string() + ": it is not a folder");
  }
  if (folder_exists) {
    for (const Table& t : tables) CheckNewFile((folder / (t.name + ".csv")).string(), force);
  } else if (!std::filesystem::create_directories(folder, error)) {
    throw InputError("cannot make the folder " + folder.string() + ": " + error.message());
  }
  for (const Table& t : tables) {
    const std::string path = (folder / (t.name + ".csv")).string();
    WriteNewFile(path, Csv(t), force);
    err << "wrote " << path << "\n";
  }
  return kExitSuccess;
}

}  // namespace tool
