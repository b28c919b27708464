/*
 * Builds the calculation report as a list of headings, paragraphs, tables and pictures, which the
 * writers later turn into PDF or HTML. A single Builder goes through the sections in reading
 * order, and each step appends blocks to the same document, so the order of the calls is the order
 * on the page. The model is always described; reactions, equilibrium, maxima and diagrams need the
 * run's report and the statics computed from it, and are left out without them. Long tables give
 * way to a sentence unless the full report is asked for.
 */
#include "spframe_tool/calc_report_document.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <tuple>

#include "common/arithmetic.h"
#include "common/version.h"
#include "spframe_tool/component_names.h"
#include "spframe_tool/equilibrium_verdict.h"
#include "spframe_tool/member_axes.h"
#include "spframe_tool/model_check.h"
#include "spframe_tool/number_text.h"
#include "spframe_tool/text_encoding.h"

namespace tool {
namespace {

// Column heads in the order of the six components, which the loads, reactions and sums are stored
// in too.
const char* const kForceHeads[6] = {"Fx [t]",   "Fy [t]",   "Fz [t]",
                                    "Mx [t m]", "My [t m]", "Mz [t m]"};

std::string Fixed(double value) { return FormatNumber("%.4f", value); }
// %g drops trailing zeros and keeps six significant digits: 12.50 shows as 12.5 and 1234567 as
// 1.23457e+06.
std::string Number(float value) { return FormatNumber("%g", static_cast<double>(value)); }
std::string Whole(std::size_t value) { return std::to_string(value); }

// Holds references and pointers to the caller's data, so it must not outlive them. `report` and
// `statics` come as a pair, both set or both null: Run tests only the first before the results,
// which read the second. In every table built here the widths have one entry per column and add up
// to 1, so a new column means sharing them out again.
class Builder {
 public:
  Builder(const RunFiles& files, const analysis::FrameModel& model, const Report* report,
          const Statics* statics, const CalcReportOptions& options)
      : files_(files), model_(model), report_(report), statics_(statics), options_(options) {}

  ReportDocument Run() {
    const std::string name = std::filesystem::path(files_.model).filename().string();
    doc_.title = "Calculation report: " + name;
    Facts();
    // The reason comes right after the facts, so a reader knows before the first table why the
    // results are missing.
    if (!options_.failure.empty()) {
      Paragraph("No results: " + options_.failure + ". The model alone follows.", true);
    }
    Check();
    Input();
    if (report_ != nullptr) Results();
    Pictures(name);
    // A member is not moved on return by itself, hence the explicit move. It leaves the document
    // empty, so a Builder is good for one Run.
    return std::move(doc_);
  }

 private:
  // Nodes, members and sections are numbered from 1, and Bound() is the last number; the loops
  // below therefore run up to and including it.
  std::int32_t Nodes() const { return model_.node.x.Bound(); }
  std::int32_t Members() const { return model_.member.first_node.Bound(); }
  // A table of exactly kShortTable rows is still printed in full.
  bool Full(std::size_t rows) const { return options_.full || rows <= kShortTable; }

  void Heading(const std::string& text) {
    ReportBlock b;
    b.kind = ReportBlock::Kind::Heading;
    b.text = text;
    doc_.blocks.push_back(std::move(b));
  }
  // Leaves `kind` as a new block has it, so that default has to mean a paragraph.
  void Paragraph(const std::string& text, bool emphasis = false) {
    ReportBlock b;
    b.text = text;
    b.emphasis = emphasis;
    doc_.blocks.push_back(std::move(b));
  }
  void Table(ReportTable table) {
    ReportBlock b;
    b.kind = ReportBlock::Kind::Table;
    b.table = std::move(table);
    doc_.blocks.push_back(std::move(b));
  }
  // A table of `rows` rows, or a line saying how to get it.
  bool Listed(std::size_t rows, const std::string& what) {
    // On false the sentence that replaces the table is already in the document, and the caller has
    // only to skip its table.
    if (Full(rows)) return true;
    Paragraph(Whole(rows) + " " + what + ": listed with --full; the largest values are in the " +
              "results.");
    return false;
  }

  void Facts() {
    const auto add = [&](const std::string& key, const std::string& value) {
      doc_.facts.emplace_back(key, value);
    };
    add("model", files_.model);
    add("report", options_.report.empty() ? "none" : options_.report);
    add("date", options_.date);
    add("program", std::string("spframe-tool ") + common::kVersion);
    add("size", std::to_string(Nodes()) + " nodes, " + std::to_string(Members()) + " members, " +
                    std::to_string(model_.section.A.Bound()) + " sections, " +
                    Number(model_.load_count) + " load records, " + Number(model_.support_count) +
                    " support records");
    add("units", "m, t, t m (model moments in t cm); sections in cm, t/cm2");
  }

  // Gives the check the raw bytes of the model file, not the loaded model. The file is read again
  // for this, so it must still be in place. Directions without a line in the report are added from
  // the statics, when there are any.
  void Check() {
    Heading("1 Model check");
    // A finished run's report names the free directions itself; the mechanism check
    // is made only when there are no results to say it.
    const std::vector<Finding> findings = CheckModel(
        ReadFileBytes(files_.model), report_ != nullptr ? MechanismTest::Skip : MechanismTest::Run);
    if (findings.empty()) Paragraph("spframe-tool check: no findings.");
    if (!findings.empty()) {
      ReportTable t;
      t.header = {"line", "field", "severity", "finding"};
      t.widths = {0.07, 0.07, 0.1, 0.76};
      t.text_columns = 4;
      for (const Finding& f : findings) {
        // A line or field of 0 means the finding belongs to no particular place, shown as "-".
        t.rows.push_back({f.line > 0 ? Whole(f.line) : "-", f.field > 0 ? Whole(f.field) : "-",
                          SeverityName(f.severity), f.message});
      }
      Table(std::move(t));
    }
    if (statics_ != nullptr && !statics_->free.empty()) {
      Paragraph(Whole(statics_->free.size()) +
                " directions have no line in the report (free unknowns, nothing holds them and "
                "no load acts in them); the first: node " +
                std::to_string(statics_->free.front().node) + ", " +
                DirectionName(statics_->free.front().direction) + ".");
    }
  }

  void Input() {
    Heading("2 Input");
    Heading("2.1 Nodes");
    // The number of rows is known beforehand here, so a table that would not be shown is not built
    // at all.
    if (Listed(static_cast<std::size_t>(Nodes()), "nodes")) {
      ReportTable t;
      t.header = {"node", "X [m]", "Y [m]", "Z [m]"};
      t.widths = {0.16, 0.28, 0.28, 0.28};
      for (std::int32_t n = 1; n <= Nodes(); ++n) {
        const auto p = NodePosition(model_, static_cast<float>(n));
        t.rows.push_back({std::to_string(n), FormatNumber("%.3f", p[0]), FormatNumber("%.3f", p[1]),
                          FormatNumber("%.3f", p[2])});
      }
      Table(std::move(t));
    }
    Heading("2.2 Members");
    if (Listed(static_cast<std::size_t>(Members()), "members")) {
      ReportTable t;
      t.header = {"member", "node i", "node j", "length [m]", "section", "ends", "angle [deg]"};
      t.widths = {0.13, 0.13, 0.13, 0.17, 0.12, 0.14, 0.18};
      t.text_columns = 3;
      for (std::int32_t m = 1; m <= Members(); ++m) {
        const auto a = NodePosition(model_, model_.member.first_node(m));
        const auto b = NodePosition(model_, model_.member.second_node(m));
        // The straight distance between the end nodes: from (0, 0, 0) to (3, 4, 0) it is 5.000.
        const double length =
            std::sqrt((b[0] - a[0]) * (b[0] - a[0]) + (b[1] - a[1]) * (b[1] - a[1]) +
                      (b[2] - a[2]) * (b[2] - a[2]));
        t.rows.push_back({std::to_string(m), Number(model_.member.first_node(m)),
                          Number(model_.member.second_node(m)), FormatNumber("%.3f", length),
                          Number(model_.member.section_number(m)),
                          ToUtf8(model_.member.release_code(m)),
                          Number(model_.member.rotation_angle(m))});
      }
      Table(std::move(t));
    }
    Heading("2.3 Sections");
    {
      // The sections are listed in full whatever their number, without asking Listed.
      ReportTable t;
      t.header = {"section", "A [cm2]",   "Iy [cm4]", "Iz [cm4]",
                  "J [cm4]", "E [t/cm2]", "G [t/cm2]"};
      t.widths = {0.1, 0.15, 0.15, 0.15, 0.15, 0.15, 0.15};
      const auto& s = model_.section;
      for (std::int32_t k = 1; k <= s.A.Bound(); ++k) {
        t.rows.push_back({std::to_string(k), Number(s.A(k)), Number(s.Iy(k)), Number(s.Iz(k)),
                          Number(s.J(k)), Number(s.E(k)), Number(s.G(k))});
      }
      Table(std::move(t));
    }
    Supports();
    Loads();
  }

  // Lists only the nodes held in at least one direction. A node with its three displacements held
  // and its rotations free reads fixed, fixed, fixed, free, free, free.
  void Supports() {
    Heading("2.4 Supports");
    ReportTable t;
    t.header = {"node", "ux", "uy", "uz", "rx", "ry", "rz"};
    t.widths = {0.16, 0.14, 0.14, 0.14, 0.14, 0.14, 0.14};
    t.text_columns = 7;
    for (std::int32_t n = 1; n <= Nodes(); ++n) {
      std::vector<std::string> row = {std::to_string(n)};
      bool any = false;
      for (std::size_t k = 0; k < 6; ++k) {
        const bool held = model_.restraint[k](n) != 0;
        any = any || held;
        row.push_back(held ? "fixed" : "free");
      }
      // The row is built for each node but kept only if something holds it, so the limit for long
      // tables applies to the support nodes and not to all nodes.
      if (any) t.rows.push_back(std::move(row));
    }
    if (t.rows.empty()) Paragraph("No node is held by a support.");
    if (!t.rows.empty() && Listed(t.rows.size(), "support nodes")) Table(std::move(t));
  }

  void Loads() {
    Heading("2.5 Nodal loads");
    ReportTable t;
    t.header = {"node"};
    for (const char* head : kForceHeads) t.header.push_back(head);
    t.widths = {0.16, 0.14, 0.14, 0.14, 0.14, 0.14, 0.14};
    for (std::int32_t n = 1; n <= Nodes(); ++n) {
      const Six load = NodeLoad(model_, n);
      // Compares with exact zeros: a load of 0.00001 still gets its row, though it prints as
      // 0.0000.
      if (load == Six{}) continue;
      std::vector<std::string> row = {std::to_string(n)};
      for (double v : load) row.push_back(Fixed(v));
      t.rows.push_back(std::move(row));
    }
    // The two tests exclude each other. Without the second, an empty table would follow the
    // sentence, since no rows count as a short table.
    if (t.rows.empty()) Paragraph("No load acts on the frame.");
    if (!t.rows.empty() && Listed(t.rows.size(), "loaded nodes")) Table(std::move(t));
  }

  // To be called only with results, as it reads the statics without a test.
  void Results() {
    Heading("3 Results");
    Heading("3.1 Support reactions (structure axes)");
    ReportTable t;
    t.header = {"node"};
    for (const char* head : kForceHeads) t.header.push_back(head);
    t.widths = {0.16, 0.14, 0.14, 0.14, 0.14, 0.14, 0.14};
    for (const Reaction& r : statics_->reactions) {
      std::vector<std::string> row = {std::to_string(r.node)};
      // "-" marks a direction that is not restrained, which differs from a restrained one whose
      // reaction is 0.0000.
      for (std::size_t k = 0; k < 6; ++k) row.push_back(r.restrained[k] ? Fixed(r.value[k]) : "-");
      t.rows.push_back(std::move(row));
    }
    if (Listed(t.rows.size(), "support nodes")) Table(std::move(t));
    Equilibrium();
    Maxima();
  }

  void Equilibrium() {
    // The namespace is needed: inside the class the plain name means this method, not the type.
    const tool::Equilibrium& e = statics_->equilibrium;
    Heading("3.2 Equilibrium (sums over the frame, moments about the origin)");
    ReportTable t;
    t.header = {"sum"};
    for (const char* head : kForceHeads) t.header.push_back(head);
    t.widths = {0.16, 0.14, 0.14, 0.14, 0.14, 0.14, 0.14};
    const auto row = [&](const char* name, const Six& v) {
      std::vector<std::string> cells = {name};
      for (double x : v) cells.push_back(Fixed(x));
      t.rows.push_back(std::move(cells));
    };
    row("loads", e.loads);
    row("reactions", e.reactions);
    row("residual", e.residual);
    // Three rows at most, so the table goes in without asking Listed.
    Table(std::move(t));
    // The verdict is judged from the model and report as well as the sums; the relative figures
    // are printed beside it so that a reader can weigh it.
    const EquilibriumVerdict verdict = JudgeEquilibrium(model_, *report_, *statics_);
    Paragraph("Verdict: " + verdict.text + "; relative to the largest load: forces " +
                  FormatNumber("%.2e", e.relative_force) + ", moments " +
                  FormatNumber("%.2e", e.relative_moment) + ".",
              true);
  }

  // One row for each of the six components, both for displacements and for member end forces, also
  // where the value is 0.
  void Maxima() {
    Heading("3.3 Largest displacements");
    ReportTable d;
    d.header = {"direction", "value", "unit", "node"};
    d.widths = {0.25, 0.3, 0.2, 0.25};
    d.text_columns = 1;
    for (std::size_t k = 0; k < 6; ++k) {
      const Extreme& x = statics_->displacement[k];
      // Displacements can be very small, so they keep an exponent: 0.000012 shows as 1.2000e-05,
      // where four decimals would give 0.0000. A value of 0 has no place of its own and gets "-"
      // for the node.
      d.rows.push_back({kDisplacementNames[k], FormatNumber("%.4e", x.value), kDisplacementUnits[k],
                        x.item > 0 && x.value != 0 ? std::to_string(x.item) : "-"});
    }
    Table(std::move(d));
    Heading("3.4 Largest member end forces (member axes)");
    ReportTable f;
    f.header = {"force", "value", "unit", "member", "end", "node"};
    f.widths = {0.16, 0.2, 0.14, 0.16, 0.14, 0.2};
    for (std::size_t k = 0; k < 6; ++k) {
      const Extreme& x = statics_->force[k];
      // Member, end and node are shown together or not at all; an end of 0 is i, any other is j.
      const bool where = x.item > 0 && x.value != 0;
      f.rows.push_back({kForceNames[k], Fixed(x.value), kForceUnits[k],
                        where ? std::to_string(x.item) : "-",
                        where ? (x.end == 0 ? "i" : "j") : "-", where ? Number(x.node) : "-"});
    }
    Table(std::move(f));
  }

  // The scene is built here and stored in the block, so the writers need neither the model nor the
  // report. The report may be null, as it is for the first picture of a run without results.
  void Picture(const std::string& caption, const PlotOptions& options, PlotView view,
               const std::string& name) {
    ReportBlock b;
    b.kind = ReportBlock::Kind::Picture;
    b.text = caption;
    b.view = view;
    b.scene = BuildScene(model_, report_, options, name);
    doc_.blocks.push_back(std::move(b));
  }

  // Goes from the whole frame to the one member with the largest bending moment. That moment is
  // chosen by size without its sign, My against Mz, and My wins a tie: My = -12 and Mz = 9 give
  // the member of My. Without results the section takes number 3, which the results would have
  // had.
  void Pictures(const std::string& name) {
    Heading(report_ != nullptr ? "4 Pictures" : "3 Pictures");
    PlotOptions frame;
    frame.deformed = false;
    // Numbers at 400 members are still drawn; from 401 on they are left out for nodes and members
    // alike.
    const bool large = Members() > 400;
    frame.node_numbers = frame.member_numbers = !large;
    Picture("The frame, its supports and loads", frame, PlotView::Iso, name);
    // Everything below reads the statics, which a run without results does not have.
    if (report_ == nullptr) return;
    // Each set of options is copied from the one before, so the choice about numbers carries on to
    // all the diagrams, and the loads stay off from here on.
    PlotOptions moved = frame;
    moved.deformed = true;
    moved.loads = false;
    Picture("The deformed shape", moved, PlotView::Iso, name);
    // The diagrams show the frame line through the member with the largest
    // moment, where they can be read (the frames behind it would cover it).
    const Extreme& largest =
        std::fabs(statics_->force[kMy].value) >= std::fabs(statics_->force[kMz].value)
            ? statics_->force[kMy]
            : statics_->force[kMz];
    PlotOptions moment = moved;
    moment.deformed = false;
    moment.diagram = Diagram::Moment;
    // Each entry pairs a view with the axis it looks along, 1 for Y and 0 for X, which is the
    // coordinate held fixed for that elevation.
    for (const auto& [view, axis, plane] :
         {std::tuple{PlotView::XZ, 1, "x-z"}, std::tuple{PlotView::YZ, 0, "y-z"}}) {
      PlotOptions shown = moment;
      std::string where;
      // Without such a member there is no plane to choose, and the diagram shows the whole frame
      // under a caption without a place.
      if (largest.item > 0) {
        const auto k = static_cast<std::size_t>(axis);
        const auto a = NodePosition(model_, model_.member.first_node(largest.item));
        CoordinateBox box;
        // The box is open in two directions, with 1e30 standing for no limit, and has no thickness
        // in the third. For a member starting at Y = 6 the x-z view gets Y from 6 to 6 and any X
        // and Z.
        box.low = {-1e30, -1e30, -1e30};
        box.high = {1e30, 1e30, 1e30};
        box.low[k] = box.high[k] = a[k];
        shown.part.box = box;
        where = std::string(" at ") + (axis == 1 ? "Y" : "X") + " = " + FormatNumber("%g", a[k]) +
                " m (through end i of member " + std::to_string(largest.item) +
                ", which carries the largest moment)";
      }
      Picture(std::string("Bending moment in the ") + plane + " elevation" + where, shown, view,
              name);
    }
    PlotOptions axial = moment;
    axial.diagram = Diagram::Axial;
    // A large frame would be unreadable as a whole, so its axial forces are cut down to the x-z
    // plane through the same member. Smaller frames are shown complete.
    if (large && largest.item > 0) {
      const double y = NodePosition(model_, model_.member.first_node(largest.item))[1];
      CoordinateBox box;
      box.low = {-1e30, y, -1e30};
      box.high = {1e30, y, 1e30};
      axial.part.box = box;
      Picture("Axial forces in the x-z elevation at Y = " + FormatNumber("%g", y) + " m", axial,
              PlotView::XZ, name);
    } else {
      Picture("Axial forces", axial, PlotView::Iso, name);
    }
    if (largest.item > 0) {
      ReportBlock b;
      b.kind = ReportBlock::Kind::MemberSheet;
      b.member = largest.item;
      b.text = "Member " + std::to_string(largest.item) + ", which carries the largest moment";
      // Starts from fresh options and not from a copy, so the box and the settings of the diagrams
      // above do not reach the member's own sheet.
      PlotOptions one;
      one.part.members = std::set<std::int32_t>{largest.item};
      b.scene = BuildScene(model_, report_, one, name);
      doc_.blocks.push_back(std::move(b));
    }
  }

  const RunFiles& files_;
  const analysis::FrameModel& model_;
  const Report* report_;
  const Statics* statics_;
  // Held by reference like the files and the model, so the caller's options have to last until Run
  // returns.
  const CalcReportOptions& options_;
  ReportDocument doc_;
};

}  // namespace

ReportDocument BuildCalcReport(const RunFiles& files, const analysis::FrameModel& model,
                               const Report* report, const Statics* statics,
                               const CalcReportOptions& options) {
  // The Builder is a temporary that ends with this statement; the document it returns owns its
  // blocks.
  return Builder(files, model, report, statics, options).Run();
}

}  // namespace tool
