/*
 * Prints the support reactions, equilibrium sums, largest values and free unknowns of a run, or
 * with --csv the reactions alone. RunReactions loads the run and judges its equilibrium once; the
 * verdict decides the exit code in both forms. Tables go to `out` and the warning to `err`, so
 * that the CSV output stays free of other text. The reaction and equilibrium tables are laid out
 * in two passes: all values are fitted into a Columns first, then heads and cells are written with
 * the width found.
 */
#include <algorithm>
#include <cstdio>
#include <iostream>

#include "spframe_tool/command_line.h"
#include "spframe_tool/commands.h"
#include "spframe_tool/component_names.h"
#include "spframe_tool/equilibrium_verdict.h"
#include "spframe_tool/number_text.h"
#include "spframe_tool/run_results.h"
#include "spframe_tool/tool_error.h"

namespace tool {
namespace {

// In the order of the values in a Six, so that head k stands over value k.
const char* const kForceHeads[6] = {"Fx", "Fy", "Fz", "Mx", "My", "Mz"};

// A text longer than the width is not cut; it pushes what follows to the right.
std::string Padded(const char* text, std::size_t width) {
  std::string padded = text;
  if (padded.size() < width) padded.append(width - padded.size(), ' ');
  return padded;
}

// The number columns of one table: every cell a blank and then its value with
// four decimals right-aligned in the width of the longest value of the table
// (11 at least), so that the columns stay apart and aligned for any value.
class Columns {
 public:
  // The width only grows, so every value must be fitted before the first head or cell is written,
  // or the rows would not line up. The value -123456.789 prints as -123456.7890, 12 characters,
  // and widens the column from 11 to 12.
  void Fit(double value) { width_ = std::max(width_, Text(value).size()); }
  void Fit(const Six& values) {
    for (double v : values) Fit(v);
  }
  std::string Cell(double value) const { return Right(Text(value)); }
  std::string Head(const char* head) const { return Right(head); }

 private:
  static std::string Text(double value) { return FormatNumber("%.4f", value); }
  std::string Right(const std::string& text) const {
    // The min keeps the unsigned subtraction from wrapping when a text is longer than the width;
    // it is then written whole after its one blank.
    return " " + std::string(width_ - std::min(width_, text.size()), ' ') + text;
  }
  std::size_t width_ = 11;
};

void Row(std::ostream& out, const std::string& head, const Six& values, const Columns& columns) {
  // Room for 15 characters, beyond which a head would be cut. The padding to 10 matches the blanks
  // before the heads in PrintEquilibrium.
  char text[16];
  std::snprintf(text, sizeof text, "%-10s", head.c_str());
  out << text;
  for (double v : values) out << columns.Cell(v);
  out << "\n";
}

void PrintReactions(std::ostream& out, const Statics& s) {
  Columns columns;
  for (const Reaction& r : s.reactions) columns.Fit(r.value);
  out << "Support reactions (structure axes; Fx Fy Fz in t, Mx My Mz in t m)\n";
  out << "      node";
  for (const char* head : kForceHeads) out << columns.Head(head);
  out << "\n";
  for (const Reaction& r : s.reactions) {
    // Ten characters wide, like the "      node" above it.
    out << FormatNumber("%10.0f", static_cast<double>(r.node));
    for (std::size_t k = 0; k < 6; ++k) {
      // A direction without a restraint shows a dash, so that it is not read as a support with no
      // reaction.
      out << (r.restrained[k] ? columns.Cell(r.value[k]) : columns.Head("-"));
    }
    out << "\n";
  }
}

void PrintEquilibrium(std::ostream& out, const Equilibrium& e) {
  Columns columns;
  // The three rows share one width, so that the residual can be read digit under digit against the
  // loads and reactions.
  for (const Six* six : {&e.loads, &e.reactions, &e.residual}) columns.Fit(*six);
  out << "\nEquilibrium (sums over the frame; moments about the origin, t m)\n";
  out << "          ";
  for (const char* head : kForceHeads) out << columns.Head(head);
  out << "\n";
  Row(out, "loads", e.loads, columns);
  Row(out, "reactions", e.reactions, columns);
  Row(out, "residual", e.residual, columns);
  out << "residual relative to the largest load: forces " << FormatNumber("%.2e", e.relative_force)
      << ", moments " << FormatNumber("%.2e", e.relative_moment) << "\n";
}

void PrintMaxima(std::ostream& out, const Statics& s) {
  out << "\nLargest displacements\n";
  for (std::size_t k = 0; k < 6; ++k) {
    const Extreme& x = s.displacement[k];
    out << "  " << kDisplacementNames[k] << FormatNumber("%14.4e", x.value) << " "
        << Padded(kDisplacementUnits[k], 3);
    // Items are numbered from 1; item 0 marks that no value was found.
    out << (x.item == 0 ? "   (no value)" : "   node " + std::to_string(x.item)) << "\n";
  }
  out << "\nLargest member end forces (member axes)\n";
  for (std::size_t k = 0; k < 6; ++k) {
    const Extreme& x = s.force[k];
    // The force names may have at most three characters, since the count of blanks is unsigned and
    // would wrap for a longer one.
    out << "  " << kForceNames[k] << std::string(3 - std::string(kForceNames[k]).size(), ' ')
        << FormatNumber("%12.4f", x.value) << " " << Padded(kForceUnits[k], 3);
    if (x.item != 0) {
      out << "   member " << x.item << ", end " << (x.end == 0 ? "i" : "j") << " (node "
          << FormatNumber("%.0f", static_cast<double>(x.node)) << ")";
    }
    out << "\n";
  }
}

void PrintFree(std::ostream& out, const Statics& s) {
  out << "\nFree unknowns (directions the report has no line for)\n";
  if (s.free.empty()) out << "  none\n";
  for (const FreeUnknown& f : s.free) {
    out << "  node " << f.node << ": " << DirectionName(f.direction) << "\n";
  }
}

}  // namespace

// Unlike the printed table, this writes all six values of a node, also in directions without a
// restraint, so that every row has the same seven fields.
void WriteReactionsCsv(std::ostream& out, const Statics& s) {
  out << "node,Fx,Fy,Fz,Mx,My,Mz\n";
  for (const Reaction& r : s.reactions) {
    out << r.node;
    for (double v : r.value)
      out << "," << FormatNumber("%.6g", v);  // the report's 5 digits and one
    out << "\n";
  }
}

int RunReactions(const Args& args, std::ostream& out, std::ostream& err) {
  OptionTable known;
  AddRunOptions(known);
  known.flags = {"--csv"};
  const Arguments a = ParseArguments(args, known);
  const RunResults run = LoadRun(a);
  const EquilibriumVerdict verdict = JudgeEquilibrium(run.model, run.report, run.statics);
  if (a.Has("--csv")) {
    WriteReactionsCsv(out, run.statics);
  } else {
    out << "Model " << run.files.model << ", report " << run.files.report << "\n\n";
    PrintReactions(out, run.statics);
    PrintEquilibrium(out, run.statics.equilibrium);
    out << "verdict: " << verdict.text << "\n";
    PrintMaxima(out, run.statics);
    PrintFree(out, run.statics);
  }
  // Decided only after the output is complete: a doubtful equilibrium does not hold back the
  // tables, but it gives a warning and an exit code of its own.
  if (!verdict.IsWarning()) return kExitSuccess;
  err << "spframe-tool reactions: warning: " << verdict.text << "\n";
  return kExitFindings;
}

}  // namespace tool
