#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <sstream>

#include "spframe_tool/command_line.h"
#include "spframe_tool/commands.h"
#include "spframe_tool/member_axes.h"
#include "spframe_tool/run_results.h"
#include "spframe_tool/text_encoding.h"
#include "spframe_tool/tool_error.h"

namespace tool {
namespace {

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

std::string JsonText(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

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
  std::vector<std::string> headers;            // CSV headers with units
  std::vector<std::string> keys;               // JSON keys
  std::vector<std::vector<std::string>> rows;  // cells as JSON values ("null", quoted text)
};

std::vector<Table> Tables(const RunResults& run) {
  const analysis::FrameModel& model = run.model;
  std::vector<Table> tables(5);
  Table& nodes = tables[0];
  nodes = {"nodes", {"node", "x [m]", "y [m]", "z [m]"}, {"node", "x", "y", "z"}, {}};
  for (std::int32_t n = 1; n <= model.node.x.Bound(); ++n) {
    nodes.rows.push_back({std::to_string(n), ShortNumber(model.node.x(n)),
                          ShortNumber(model.node.y(n)), ShortNumber(model.node.z(n))});
  }
  Table& members = tables[1];
  members = {
      "members",
      {"member", "node i", "node j", "end condition", "section", "angle [deg]", "length [m]"},
      {"member", "node_i", "node_j", "end_condition", "section", "angle", "length"},
      {}};
  for (std::int32_t m = 1; m <= model.member.first_node.Bound(); ++m) {
    members.rows.push_back(
        {std::to_string(m), ShortNumber(model.member.first_node(m)),
         ShortNumber(model.member.second_node(m)), JsonText(ToUtf8(model.member.release_code(m))),
         ShortNumber(model.member.section_number(m)), ShortNumber(model.member.rotation_angle(m)),
         ShortNumber(Length(model, m))});
  }
  Table& displacements = tables[2];
  displacements = {"displacements",
                   {"node", "ux [cm]", "uy [cm]", "uz [cm]", "rx [rad]", "ry [rad]", "rz [rad]"},
                   {"node", "ux", "uy", "uz", "rx", "ry", "rz"},
                   {}};
  for (std::size_t n = 0; n < run.report.displacement.size(); ++n) {
    std::vector<std::string> row = {std::to_string(n + 1)};
    for (std::size_t k = 0; k < 6; ++k) {
      row.push_back(run.report.reported[n][k] ? ShortNumber(run.report.displacement[n][k])
                                              : "null");
    }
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
      std::vector<std::string> row = {std::to_string(m + 1), end == 0 ? "\"i\"" : "\"j\"",
                                      ShortNumber(end == 0 ? member.node_i : member.node_j)};
      for (double v : member.end[static_cast<std::size_t>(end)]) row.push_back(ShortNumber(v));
      forces.rows.push_back(row);
    }
  }
  Table& reactions = tables[4];
  reactions = {"reactions",
               {"node", "Fx [t]", "Fy [t]", "Fz [t]", "Mx [t m]", "My [t m]", "Mz [t m]"},
               {"node", "Fx", "Fy", "Fz", "Mx", "My", "Mz"},
               {}};
  for (const Reaction& r : run.statics.reactions) {
    std::vector<std::string> row = {std::to_string(r.node)};
    for (std::size_t k = 0; k < 6; ++k) {
      row.push_back(r.restrained[k] ? ShortNumber(r.value[k]) : "null");
    }
    reactions.rows.push_back(row);
  }
  return tables;
}

// A JSON cell as CSV: text unquoted, null empty.
std::string CsvCell(const std::string& json) {
  if (json == "null") return "";
  if (json.size() >= 2 && json.front() == '"') return CsvText(json.substr(1, json.size() - 2));
  return json;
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

std::string Json(const RunResults& run, const std::vector<Table>& tables) {
  std::ostringstream out;
  out << "{\n  \"model\": " << JsonText(run.files.model)
      << ",\n  \"report\": " << JsonText(run.files.report)
      << ",\n  \"units\": {\"length\": \"m\", \"displacement\": "
      << "\"cm\", \"rotation\": \"rad\", \"force\": \"t\", \"moment\": \"t m\"}";
  for (const Table& t : tables) {
    out << ",\n  " << JsonText(t.name) << ": [";
    for (std::size_t r = 0; r < t.rows.size(); ++r) {
      out << (r ? ",\n    {" : "\n    {");
      for (std::size_t c = 0; c < t.keys.size(); ++c) {
        out << (c ? ", " : "") << JsonText(t.keys[c]) << ": " << t.rows[r][c];
      }
      out << "}";
    }
    out << "\n  ]";
  }
  out << ",\n  \"free_unknowns\": [";
  for (std::size_t f = 0; f < run.statics.free.size(); ++f) {
    const FreeUnknown& u = run.statics.free[f];
    out << (f ? ", " : "") << "{\"node\": " << u.node
        << ", \"direction\": " << JsonText(kDisplacementKeys[u.direction]) << "}";
  }
  const Equilibrium& e = run.statics.equilibrium;
  out << "],\n  \"equilibrium\": {\"relative_force_residual\": " << ShortNumber(e.relative_force)
      << ", \"relative_moment_residual\": " << ShortNumber(e.relative_moment) << "}\n}\n";
  return out.str();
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
      out << Json(run, tables);
    } else {
      WriteNewFile(path, Json(run, tables), force);
      err << "wrote " << path << "\n";
    }
    return kExitSuccess;
  }
  const std::string folder = a.Value("--output", ".");
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (!force) {
    for (const Table& t : tables) {
      const std::string path = (std::filesystem::path(folder) / (t.name + ".csv")).string();
      if (std::filesystem::exists(path, error)) {
        throw InputError(path + " exists; --force replaces it (nothing written)");
      }
    }
  }
  for (const Table& t : tables) {
    const std::string path = (std::filesystem::path(folder) / (t.name + ".csv")).string();
    WriteNewFile(path, Csv(t), force);
    err << "wrote " << path << "\n";
  }
  return kExitSuccess;
}

}  // namespace tool
