/*
 * Formats solved states and envelopes as CSV tables and as a readable report, and reads diagram
 * tables back. The CSV functions go through AddCell, which keeps the full value of a number, while
 * the report uses Fixed and Sci, which round to columns of a set width; both routes drop the sign
 * of a zero. The functions that format return text and leave writing it to the caller. Members and
 * nodes are stored from 0 and printed from 1, except in reactions, which carry their own node
 * number.
 */
#include "spframe_tool/study_output.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "spframe_tool/run_results.h"
#include "spframe_tool/tool_error.h"

namespace tool {

void AddCell(std::string& out, double x) { AppendShortNumber(out, x == 0.0 ? 0.0 : x); }

void Cells(std::string& out, const Six& v) {
  for (const double x : v) {
    out += ',';
    AddCell(out, x);
  }
}

namespace {

const char* kComponents[6] = {"N", "Qy", "Qz", "Mt", "My", "Mz"};
const char* kDirections[6] = {"ux", "uy", "uz", "rx", "ry", "rz"};
const char* kReactionNames[6] = {"Fx", "Fy", "Fz", "Mx", "My", "Mz"};

// Right-aligned in `width`; to_chars with a precision gives printf's digits.
std::string Padded(const char* begin, const char* end, int width) {
  const auto length = static_cast<int>(end - begin);
  // A text longer than the column is kept whole and pushes the rest of the line to the right; max
  // keeps the padding from going negative.
  std::string out(static_cast<std::size_t>(std::max(0, width - length)), ' ');
  return out.append(begin, end);
}

// A value with `digits` decimals, as "%*.*f" writes it; one that shows as zero
// has no sign.
std::string Fixed(double v, int width, int digits) {
  // Room for the largest double, which has 309 digits before the point, plus sign, point and the
  // few decimals used here.
  char text[400];
  const char* end =
      std::to_chars(text, text + sizeof text, v, std::chars_format::fixed, digits).ptr;
  // Tests the printed text, not the value: -0.00004 with 4 digits comes out as -0.0000, has no
  // character other than sign, zero and point, and is printed again from 0.0 as 0.0000.
  if (std::find_if(static_cast<const char*>(text), end,
                   [](char c) { return c != '-' && c != '0' && c != '.'; }) == end) {
    end = std::to_chars(text, text + sizeof text, 0.0, std::chars_format::fixed, digits).ptr;
  }
  return Padded(text, end, width);
}

// As "%*.4e" writes it; a negative zero as 0.
std::string Sci(double v, int width) {
  char text[64];
  // Only a true zero needs its sign removed here, as scientific form shows the leading digits of
  // even the smallest value.
  const char* end =
      std::to_chars(text, text + sizeof text, v == 0.0 ? 0.0 : v, std::chars_format::scientific, 4)
          .ptr;
  return Padded(text, end, width);
}

// Names take 12 columns, the width of a value cell with its one space and 11 characters. A null
// second leaves out the end column, which the node tables do not have.
std::string Heading(const char* first, const char* second, const char* const names[6]) {
  std::string line = "  ";
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%8s", first);
  line += buffer;
  if (second != nullptr) {
    std::snprintf(buffer, sizeof buffer, "%4s", second);
    line += buffer;
  }
  for (int c = 0; c < 6; ++c) {
    std::snprintf(buffer, sizeof buffer, "%12s", names[c]);
    line += buffer;
  }
  return line + "\n";
}

// Writes two rows per member, end i then end j. by runs parallel to values and holds one
// combination name per component.
std::string EnvelopeCsv(const std::vector<std::array<Six, 2>>& values,
                        const std::vector<std::array<std::array<std::string, 6>, 2>>& by) {
  std::string out = "member,end,N,Qy,Qz,Mt,My,Mz,combination\n";
  for (std::size_t m = 0; m < values.size(); ++m) {
    for (std::size_t end = 0; end < 2; ++end) {
      out += std::to_string(m + 1) + (end == 0 ? ",i" : ",j");
      Cells(out, values[m][end]);
      out += ',';
      // The six governing combinations share one cell, joined by semicolons in the order of the
      // value columns, so a row keeps nine columns.
      for (std::size_t c = 0; c < 6; ++c) out += (c == 0 ? "" : ";") + by[m][end][c];
      out += '\n';
    }
  }
  return out;
}

// Serves displacements and reactions alike: each row brings its own node number, since support
// nodes need not be consecutive. by is matched by the position k, not by the node number.
std::string NodeEnvelopeCsv(const char* first, const char* const names[6],
                            const std::vector<std::pair<std::int32_t, Six>>& values,
                            const std::vector<std::array<std::string, 6>>& by) {
  std::string out = first;
  for (int c = 0; c < 6; ++c) out += std::string(",") + names[c];
  out += ",combination\n";
  for (std::size_t k = 0; k < values.size(); ++k) {
    out += std::to_string(values[k].first);
    Cells(out, values[k].second);
    out += ',';
    for (std::size_t c = 0; c < 6; ++c) out += (c == 0 ? "" : ";") + by[k][c];
    out += '\n';
  }
  return out;
}

std::string Title(const LoadState& s) {
  std::string line = (s.combination ? "Combination " : "Load case ") + s.name;
  if (s.combination) {
    line += " =";
    bool first = true;
    for (const auto& [name, factor] : s.factors) {
      // The first factor keeps its own sign; later ones show it as the operator and print the
      // magnitude, so 1.5 for D and -0.5 for W give "= 1.5 D - 0.5 W".
      line += (first ? " " : (factor < 0 ? " - " : " + ")) +
              ShortNumber(first ? factor : std::fabs(factor)) + " " + name;
      first = false;
    }
  }
  if (!s.title.empty()) line += ": " + s.title;
  return line + "\n";
}

}  // namespace

std::string StateReport(const LoadState& s) {
  std::string out = Title(s);
  // An unsolved state may have empty or partly filled tables, so nothing below is printed for it.
  if (!s.solved) return out + "  no results: " + s.failure + "\n\n";
  out += "\n  Displacements (structure axes; ux uy uz in cm, rx ry rz in rad; - a free unknown)\n";
  out += Heading("node", nullptr, kDirections);
  for (std::size_t v = 0; v < s.displacement.size(); ++v) {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "  %8zu", v + 1);
    out += buffer;
    // A free unknown shows a dash in the last of its 12 columns, so that the number the solver
    // left is not taken for a result.
    for (std::size_t c = 0; c < 6; ++c)
      out += s.free[v][c] ? std::string(11, ' ') + "-" : " " + Sci(s.displacement[v][c], 11);
    out += '\n';
  }
  out +=
      "\n  Member end forces (member axes; N Qy Qz in t, Mt My Mz in t m; what the node exerts on "
      "the end)\n";
  out += Heading("member", "end", kComponents);
  for (std::size_t m = 0; m < s.end_forces.size(); ++m) {
    for (int end = 0; end < 2; ++end) {
      char buffer[32];
      std::snprintf(buffer, sizeof buffer, "  %8zu%4s", m + 1, end == 0 ? "i" : "j");
      out += buffer;
      for (const double x : s.end_forces[m][static_cast<std::size_t>(end)])
        out += " " + Fixed(x, 11, 4);
      out += '\n';
    }
  }
  out +=
      "\n  Support reactions (structure axes; Fx Fy Fz in t, Mx My Mz in t m; - a free "
      "direction)\n";
  out += Heading("node", nullptr, kReactionNames);
  // Only nodes with a restraint have an entry, so the node number comes from the record and not
  // from the position.
  for (const StateReaction& r : s.reactions) {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "  %8d", r.node);
    out += buffer;
    // The stored value of a free direction is 0; the dash tells it from a restrained direction
    // whose reaction is 0.
    for (std::size_t c = 0; c < 6; ++c)
      out += r.restrained[c] ? " " + Fixed(r.value[c], 11, 4) : std::string(11, ' ') + "-";
    out += '\n';
  }
  const StateEquilibrium& q = s.equilibrium;
  out += "\n  Equilibrium (sums over the frame; moments about the origin, t m)\n";
  out += Heading("", nullptr, kReactionNames);
  const auto row = [&](const char* name, const Six& v) {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "  %-8s", name);
    out += buffer;
    for (const double x : v) out += " " + Fixed(x, 11, 4);
    out += '\n';
  };
  row("loads", q.loads);
  row("reactions", q.reactions);
  row("residual", q.residual);
  char buffer[128];
  std::snprintf(buffer, sizeof buffer,
                "  residual relative to the largest load: forces %.2e, moments %.2e\n\n",
                q.relative_force, q.relative_moment);
  return out + buffer;
}

namespace {

// "  member 9\n" and per internal force its largest and smallest value along the
// member, where, and the combination.
void AlongLines(std::string& out, std::size_t m, const AlongMember& a) {
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "  member %zu\n", m + 1);
  out += buffer;
  for (std::size_t c = 0; c < 6; ++c) {
    std::snprintf(buffer, sizeof buffer, "    %-3s", kComponents[c]);
    out += buffer + Fixed(a.max[c], 11, 4) + " at " + Fixed(a.max_at[c], 7, 3) + " (" +
           a.max_by[c] + ")  " + Fixed(a.min[c], 11, 4) + " at " + Fixed(a.min_at[c], 7, 3) + " (" +
           a.min_by[c] + ")\n";
  }
}

// The reactions' lines: per support node its restrained directions.
void ReactionLines(std::string& out, const EnvelopeResults& e) {
  for (std::size_t r = 0; r < e.reaction_max.size(); ++r) {
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "  node %d\n", e.reaction_max[r].node);
    out += buffer;
    for (std::size_t c = 0; c < 6; ++c) {
      // Both lists are built from the same supports, so the flags of the maximum serve the minimum
      // too.
      if (!e.reaction_max[r].restrained[c]) continue;
      std::snprintf(buffer, sizeof buffer, "    %-3s", kReactionNames[c]);
      out += buffer + Fixed(e.reaction_max[r].value[c], 11, 4) + " (" + e.reaction_max_by[r][c] +
             ")  " + Fixed(e.reaction_min[r].value[c], 11, 4) + " (" + e.reaction_min_by[r][c] +
             ")\n";
    }
  }
}

}  // namespace

// along is indexed by member like the end forces and may be empty. When no combination of the
// envelope is solved, its tables are empty too, and only the title and the first heading remain.
std::string EnvelopeReport(const EnvelopeResults& e, const std::vector<AlongMember>& along) {
  std::string out = "Envelope " + e.name + " over";
  for (const std::string& c : e.combinations) out += " " + c;
  out +=
      "\n\n  Member end forces, largest and smallest (member axes; t, t m), each with its "
      "combination\n";
  for (std::size_t m = 0; m < e.end_force_max.size(); ++m) {
    for (int end = 0; end < 2; ++end) {
      const auto k = static_cast<std::size_t>(end);
      char buffer[48];
      std::snprintf(buffer, sizeof buffer, "  member %zu end %s\n", m + 1, end == 0 ? "i" : "j");
      out += buffer;
      for (std::size_t c = 0; c < 6; ++c) {
        std::snprintf(buffer, sizeof buffer, "    %-3s", kComponents[c]);
        out += buffer + Fixed(e.end_force_max[m][k][c], 11, 4) + " (" +
               e.end_force_max_by[m][k][c] + ")  " + Fixed(e.end_force_min[m][k][c], 11, 4) + " (" +
               e.end_force_min_by[m][k][c] + ")\n";
      }
    }
  }
  // The heading is written only if at least one member has values; members without them are passed
  // over below.
  if (std::any_of(along.begin(), along.end(), [](const AlongMember& a) { return a.known; })) {
    out +=
        "\n  Internal forces along the members, largest and smallest (member axes; t, t m; at x m "
        "from end i), each with its combination\n";
    for (std::size_t m = 0; m < along.size(); ++m) {
      if (along[m].known) AlongLines(out, m, along[m]);
    }
  }
  if (!e.reaction_max.empty()) {
    out +=
        "\n  Support reactions, largest and smallest (structure axes; t, t m), each with its "
        "combination\n";
    ReactionLines(out, e);
  }
  return out + "\n";
}

// The order is the numbering that EnvelopeTable switches on, so a new name needs a case at the
// same index. The list is built once, and the returned reference stays valid.
const std::vector<std::string>& EnvelopeTableNames() {
  static const std::vector<std::string> kNames = {
      "member_end_forces_max.csv", "member_end_forces_min.csv", "displacements_max.csv",
      "displacements_min.csv",     "reactions_max.csv",         "reactions_min.csv"};
  return kNames;
}

std::string EnvelopeTable(const EnvelopeResults& e, std::size_t which) {
  // Displacements are stored by position, so the node number is made from the index; reactions
  // already carry theirs.
  const auto nodes = [](const std::vector<Six>& v) {
    std::vector<std::pair<std::int32_t, Six>> out;
    for (std::size_t k = 0; k < v.size(); ++k)
      out.emplace_back(static_cast<std::int32_t>(k + 1), v[k]);
    return out;
  };
  const auto supports = [](const std::vector<StateReaction>& v) {
    std::vector<std::pair<std::int32_t, Six>> out;
    for (const StateReaction& r : v) out.emplace_back(r.node, r.value);
    return out;
  };
  switch (which) {
    case 0:
      return EnvelopeCsv(e.end_force_max, e.end_force_max_by);
    case 1:
      return EnvelopeCsv(e.end_force_min, e.end_force_min_by);
    case 2:
      return NodeEnvelopeCsv("node", kDirections, nodes(e.displacement_max), e.displacement_max_by);
    case 3:
      return NodeEnvelopeCsv("node", kDirections, nodes(e.displacement_min), e.displacement_min_by);
    case 4:
      return NodeEnvelopeCsv("node", kReactionNames, supports(e.reaction_max), e.reaction_max_by);
    // Index 5, the smallest reactions; a larger index would also end here.
    default:
      return NodeEnvelopeCsv("node", kReactionNames, supports(e.reaction_min), e.reaction_min_by);
  }
}

std::string DisplacementsCsv(const LoadState& s) {
  std::string out = "node,ux,uy,uz,rx,ry,rz\n";
  for (std::size_t v = 0; v < s.displacement.size(); ++v) {
    out += std::to_string(v + 1);
    for (std::size_t c = 0; c < 6; ++c) {
      out += ',';
      // A free unknown leaves its cell empty but keeps its comma, so the columns stay in place.
      if (!s.free[v][c]) AddCell(out, s.displacement[v][c]);
    }
    out += '\n';
  }
  return out;
}

std::string EndForcesCsv(const LoadState& s) {
  std::string out = "member,end,N,Qy,Qz,Mt,My,Mz\n";
  for (std::size_t m = 0; m < s.end_forces.size(); ++m) {
    for (std::size_t end = 0; end < 2; ++end) {
      out += std::to_string(m + 1) + (end == 0 ? ",i" : ",j");
      Cells(out, s.end_forces[m][end]);
      out += '\n';
    }
  }
  return out;
}

std::string ReactionsCsv(const LoadState& s) {
  std::string out = "node,Fx,Fy,Fz,Mx,My,Mz\n";
  for (const StateReaction& r : s.reactions) {
    out += std::to_string(r.node);
    // Free directions are written as 0 here, since the table carries no restraint flags.
    Cells(out, r.value);
    out += '\n';
  }
  return out;
}

std::string StudyCounts(const StudyResults& results) {
  // Only exactly 1 takes the singular; none at all reads "0 envelopes".
  const auto counted = [](std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
  };
  return counted(results.cases.size(), "load case", "load cases") + ", " +
         counted(results.combinations.size(), "combination", "combinations") + ", " +
         counted(results.envelopes.size(), "envelope", "envelopes");
}

std::string ReportHead(const StudyDefinition& study, const StudyResults& results) {
  std::string out = "Study " + study.study_path + ", model " + study.model_path + "\n";
  out += "Units: displacements cm, rotations rad, forces t, moments t m, positions m\n";
  out += StudyCounts(results) + "\n\n";
  return out;
}

// Expects a heading row, then member, x and six values on each row. Later columns are not looked
// at, which lets tables with more columns be read by the same code: a row that begins 3,1.5 gives
// member 3 at x = 1.5, whatever follows its six values.
std::vector<DiagramPoint> ReadDiagrams(const std::string& state_folder, const std::string& table) {
  const std::string path = state_folder + "/" + table;
  std::ifstream file(path, std::ios::binary);
  if (!file) throw InputError("no diagrams in " + state_folder);
  std::vector<DiagramPoint> points;
  std::string line;
  std::getline(file, line);
  while (std::getline(file, line)) {
    std::stringstream cells(line);
    std::string cell;
    DiagramPoint p;
    std::getline(cells, cell, ',');
    p.member = std::stoi(cell);
    std::getline(cells, cell, ',');
    p.x = std::stod(cell);
    for (double& v : p.value) {
      // A missing cell has to stop the reading, because cell could still hold the text of the one
      // before it.
      if (!std::getline(cells, cell, ',')) throw InputError(path + ": a row is short");
      v = std::stod(cell);
    }
    points.push_back(p);
  }
  return points;
}

}  // namespace tool
