// The reading subcommands on finished runs: reactions and equilibrium against
// hand-worked statics, the rotation against the run's own blocks, bad reports,
// the model conversion through the analysis, and the command line.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/channels.h"
#include "spframe_tool/equilibrium_verdict.h"
#include "spframe_tool/member_axes.h"
#include "spframe_tool/model_source.h"
#include "spframe_tool/report_reader.h"
#include "spframe_tool/statics.h"
#include "spframe_tool/text_encoding.h"
#include "spframe_tool/tool_error.h"
#include "support/file_bytes.h"
#include "support/scratch_directory.h"
#include "support/tool_runs.h"
#include "textio/field_number.h"
#include "textio/field_reader.h"

namespace {

namespace fs = std::filesystem;

// The folder macro and the literal join at compile time, so SPFRAME_SOURCE_DIR has to be defined
// as a quoted string.
const fs::path kExamples = SPFRAME_SOURCE_DIR "/examples";
const fs::path kData = SPFRAME_TEST_DATA;

// A model with the report its run left: an example and its -out folder, or a
// golden case with its expected/ folder.
struct Case {
  // The two belong together: the report is read against the model, so a report of some other model
  // would be refused.
  fs::path model, report;
};

// Takes four examples by name and adds golden cases found by scanning the test data. A new golden
// folder with a fitting report thus joins the tests that loop over this list without an edit here.
// The scan's order is not fixed, so callers trace the model's path to tell which case failed.
std::vector<Case> FinishedRuns() {
  std::vector<Case> cases;
  for (const char* name : {"portal", "two-storey", "truss", "grid"}) {
    cases.push_back({kExamples / (std::string(name) + ".spf"),
                     kExamples / (std::string(name) + "-out") / analysis::kReportFile});
  }
  for (const auto& entry : fs::directory_iterator(kData)) {
    const fs::path report = entry.path() / "expected" / analysis::kReportFile;
    const std::string name = entry.path().filename().string();
    // rfind from position 0 can match only at the start, so this is a prefix test. The existence
    // check stands before FileBytes so that a case without a report is never read, and reports
    // that lack the four bytes are left out.
    if (name.rfind("golden-", 0) == 0 && fs::exists(report) &&
        support::FileBytes(report).find("\x8a\x65\x95\x94") != std::string::npos) {
      cases.push_back({entry.path() / "model.spf", report});
    }
  }
  return cases;
}

// Loads the model first, since the report reader needs it to match members and nodes. The result
// is returned by value, so a caller may pass a temporary Case.
tool::Statics StaticsOf(const Case& c) {
  const analysis::FrameModel model = tool::LoadModel(c.model.string());
  return tool::ComputeStatics(model, tool::LoadReport(c.report.string(), model));
}

TEST(Reactions, EveryFinishedRunIsInEquilibriumToTheReportsDigits) {
  // Five significant digits in the report: the residual stays near 1e-5 of the
  // largest load.
  for (const Case& c : FinishedRuns()) {
    SCOPED_TRACE(c.model.string());
    const tool::Statics s = StaticsOf(c);
    // The bound of 1e-4 leaves a factor of ten over the 1e-5 that the report's digits account for.
    EXPECT_LT(s.equilibrium.relative_force, 1e-4);
    EXPECT_LT(s.equilibrium.relative_moment, 1e-4);
    EXPECT_FALSE(s.reactions.empty());
    // And the verdict finds the residual within the report's digits alone.
    const analysis::FrameModel model = tool::LoadModel(c.model.string());
    // The report is read once more because StaticsOf hands back the statics alone, while the
    // verdict also needs the report's member end forces to work out its bound.
    const tool::EquilibriumVerdict v =
        tool::JudgeEquilibrium(model, tool::LoadReport(c.report.string(), model), s);
    EXPECT_EQ(v.state, tool::EquilibriumState::WithinDigits) << v.text;
  }
}

// Works out the force bound a second time from the report and the model, by its own loops, and
// compares it with RoundingBound. With end forces of 0, 0.5 and 1 t and loads of 1.5 t the sum is
// 5e-5 x 1.5 + 1e-6 x 1.5 = 7.65e-5 t.
TEST(EquilibriumVerdict, DigitsBoundIsHalfAUnitOfTheFifthDigitOfEverySupportForce) {
  // The cantilever of the bundled examples: one support, one member end there,
  // whose forces the bound takes at 5e-5 of their sum, plus their moments.
  const fs::path model_path = kExamples / "cantilever.spf";
  const analysis::FrameModel model = tool::LoadModel(model_path.string());
  const tool::Report report =
      tool::LoadReport((kExamples / "cantilever-out/femkek.txt").string(), model);
  double forces = 0;
  for (const tool::ReportMember& m : report.members) {
    for (int end = 0; end < 2; ++end) {
      // The report keeps node numbers as floats, so they are cast back to an integer before they
      // index the restraint flags.
      const float node = end == 0 ? m.node_i : m.node_j;
      bool support = false;
      // Restraint flags are held per direction and indexed by node number. One flag in any
      // direction makes the node a support, so a roller counts as well as a fixed end.
      for (const auto& flags : model.restraint)
        support |= flags(static_cast<std::int32_t>(node)) != 0;
      if (!support) continue;
      // The first three of the six end values are N, Qy and Qz. The moments in places 3 to 5 stay
      // out of the force bound.
      for (std::size_t k = 0; k < 3; ++k)
        forces += std::fabs(m.end[static_cast<std::size_t>(end)][k]);
    }
  }
  double loads = 0;
  // Node numbers start at 1 and Bound() is the last of them, hence the inclusive end.
  for (std::int32_t n = 1; n <= model.node.x.Bound(); ++n) {
    for (std::size_t k = 0; k < 3; ++k) loads += std::fabs(tool::NodeLoad(model, n)[k]);
  }
  const double expected = 5e-5 * forces + 1e-6 * loads;
  // The tolerance is relative and tiny because both sides add up the same numbers; only the order
  // of the additions may differ.
  EXPECT_NEAR(tool::RoundingBound(model, report).force, expected, 1e-12 * expected);
}

// Returns a reference into `s`, so the statics must outlive it. A node without a reaction records
// a failure but does not stop the test.
const tool::Reaction& ReactionAt(const tool::Statics& s, std::int32_t node) {
  for (const tool::Reaction& r : s.reactions) {
    if (r.node == node) return r;
  }
  ADD_FAILURE() << "no reaction at node " << node;
  // Static, so that the reference handed back after a failed search stays valid once the function
  // has returned.
  static const tool::Reaction kNone;
  return kNone;
}

TEST(Reactions, CantileverGivesTheLoadAndTheLoadTimesTheLength) {
  // Tip loads Fx = 5 t, Fy = -2 t at x = 3 m: the fixed end gives Fx = -5 t,
  // Fy = 2 t and Mz = 2 t x 3 m = 6 t m; nothing else.
  const tool::Statics s = StaticsOf(
      {kData / "golden-cantilever-x/model.spf", kData / "golden-cantilever-x/expected/femkek.txt"});
  ASSERT_EQ(s.reactions.size(), 1u);
  // The six values run Fx, Fy, Fz, Mx, My, Mz: -5 and 2 t come first, and the 6 t m about z comes
  // last.
  const tool::Six expected = {-5, 2, 0, 0, 0, 6};
  for (std::size_t k = 0; k < 6; ++k) EXPECT_NEAR(ReactionAt(s, 1).value[k], expected[k], 5e-4);
}

TEST(Reactions, SymmetricPortalSharesTheLoadEqually) {
  // The portal example without its sway load: 5 t down at each top corner. By
  // symmetry each base takes 5 t up, and with the loads at the joints nothing
  // bends: no horizontal reaction and no moment.
  support::ScratchDirectory work("tool-portal");
  std::string model = support::FileBytes(kExamples / "portal.spf");
  const std::string sway = "2,2,0,-5,0,0,0";
  // Only the second field changes, the 2 t along X at node 2. If the example no longer held this
  // line, find would give npos and replace would throw, so the test cannot go on with the sway
  // load still in place.
  model.replace(model.find(sway), sway.size(), "2,0,0,-5,0,0,0");
  std::ofstream(work.Path() / "portal.spf", std::ios::binary) << model;
  // No stored report fits the changed model, so the analysis is run here and its fresh femkek.txt
  // is read below.
  ASSERT_EQ(support::RunAnalysis(work.Path(), "portal.spf", SPFRAME_BINARY), 0);
  const tool::Statics s = StaticsOf({work.Path() / "portal.spf", work.Path() / "femkek.txt"});
  ASSERT_EQ(s.reactions.size(), 2u);
  for (std::int32_t node : {1, 4}) {
    SCOPED_TRACE(node);
    // Index 2 is Fz, the upward 5 t. The other five must vanish, within a tolerance of 1e-3.
    const tool::Six& r = ReactionAt(s, node).value;
    EXPECT_NEAR(r[2], 5, 5e-4);
    for (const std::size_t k : {0u, 1u, 3u, 4u, 5u}) EXPECT_NEAR(r[k], 0, 1e-3);
  }
}

TEST(Reactions, MaximaAndFreeUnknownsOfTheAxiallyFreeBeam) {
  // No support along x: the run has no line for ux of node 2. The largest
  // rotation is rz(2) = M L / 3 E Iz = 1.5873E-03 rad, the largest shear M / L.
  const tool::Statics s = StaticsOf({kData / "golden-singular-terms/model.spf",
                                     kData / "golden-singular-terms/expected/femkek.txt"});
  ASSERT_EQ(s.free.size(), 1u);
  // Nodes are numbered from 1 but directions from 0, so node 2 with direction 0 is the ux that has
  // no line in the report.
  EXPECT_EQ(s.free[0].node, 2);
  EXPECT_EQ(s.free[0].direction, 0);
  // The maxima are kept per component: place 5 of the displacements is rz, and place 1 of the
  // forces is Qy. Each names the item where it occurs next to the value.
  EXPECT_EQ(s.displacement[5].item, 2);
  EXPECT_NEAR(s.displacement[5].value, 1.5873e-3, 1e-7);
  // Compared by size only, so the test does not pin the sign of the shear.
  EXPECT_NEAR(std::fabs(s.force[1].value), 1.0 / 3, 1e-4);
}

// The rotation blocks of a femrot.txt: the 3 x 3 block lambda of each member.
std::vector<tool::Axes> RotationBlocks(const fs::path& path) {
  const std::string data = support::FileBytes(path);
  std::size_t position = 0;
  textio::RawField field;
  // Each call reads one field and moves `position` on, so the calls must follow the file's order
  // exactly, also for numbers that nobody uses.
  const auto next = [&] {
    textio::ReadField(data, position, textio::FieldTarget::Number, field);
    return textio::FieldDouble(field);
  };
  std::vector<tool::Axes> blocks;
  // Stops when at most one byte is left, so a single byte after the last block is not taken for
  // another member. Empty data gives no blocks.
  while (position + 1 < data.size()) {
    // Two numbers stand before each member's matrix. They are read only to get past them.
    next();
    next();
    tool::Axes axes{};
    // All 144 numbers are read although nine are kept, because the next member starts right after
    // them: 2 + 144 = 146 fields a member.
    for (int c = 1; c <= 12; ++c) {
      for (int r = 1; r <= 12; ++r) {
        const double v = next();  // line 1 + c holds row c of T
        // The loops count from 1 as the rows and columns of T do, the arrays from 0. The corner
        // with c and r up to 3 is the block wanted.
        if (c <= 3 && r <= 3)
          axes[static_cast<std::size_t>(c - 1)][static_cast<std::size_t>(r - 1)] = v;
      }
    }
    blocks.push_back(axes);
  }
  return blocks;
}

TEST(MemberAxes, AgreeWithTheRunsRotationBlocksOnEveryExample) {
  for (const char* name : {"portal", "two-storey", "truss", "grid"}) {
    SCOPED_TRACE(name);
    const analysis::FrameModel model =
        tool::LoadModel((kExamples / (std::string(name) + ".spf")).string());
    const std::vector<tool::Axes> blocks =
        RotationBlocks(kExamples / (std::string(name) + "-out") / analysis::kRotationFile);
    // Fatal on purpose, since the loop below indexes the blocks by member number. The portal's 3
    // members need 3 blocks.
    ASSERT_EQ(static_cast<std::int32_t>(blocks.size()), model.member.first_node.Bound());
    for (std::int32_t m = 1; m <= model.member.first_node.Bound(); ++m) {
      const tool::Axes axes = tool::MemberAxes(model, m);
      for (std::size_t r = 0; r < 3; ++r) {
        for (std::size_t c = 0; c < 3; ++c) {
          // Entries of a rotation are at most 1 in size, so an absolute 1e-14 asks for agreement
          // to nearly the last digits of a double.
          EXPECT_NEAR(axes[r][c], blocks[static_cast<std::size_t>(m - 1)][r][c], 1e-14)
              << "member " << m;
        }
      }
    }
  }
}

// A run folder with the portal model and a report put beside it.
struct RunFolder {
  support::ScratchDirectory work{"tool-run"};
  // Puts a report in place without running the analysis, so a test can supply a damaged one or
  // none.
  explicit RunFolder(const std::string& report) {
    fs::copy_file(kExamples / "portal.spf", work.Path() / "portal.spf");
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before a tool reads it.
    if (!report.empty()) std::ofstream(work.Path() / "femkek.txt", std::ios::binary) << report;
  }
};

struct BadReportRow {
  // Also becomes the last part of the test's name, so it must be unique and hold only characters
  // that GoogleTest accepts there, which excludes blanks and hyphens.
  const char* name;
  std::string report;  // empty: no report at all
  const char* says;
};

// GoogleTest finds this overload through the row's namespace. Without it a failing row would be
// printed as raw bytes.
void PrintTo(const BadReportRow& row, std::ostream* out) { *out << row.name; }

class BadReport : public testing::TestWithParam<BadReportRow> {};

// Puts each bad report before four commands. Standard output must stay empty too, so that a script
// reading the CSV never gets half a table ahead of the error.
TEST_P(BadReport, GivesAClearMessageAndWritesNothing) {
  const BadReportRow& row = GetParam();
  RunFolder folder(row.report);
  const std::set<std::string> before = support::FolderNames(folder.work.Path());
  // The first entry spells out its type because the element type of the list is deduced from it;
  // the bare braces after it could not supply one.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"reactions"},
                                               {"reactions", "--csv"},
                                               {"export", "--csv"},
                                               {"export", "--json", "-o", "out.json"}}) {
    SCOPED_TRACE(args.back());
    const support::ToolRun run = support::RunTool(SPFRAME_TOOL_BINARY, args, folder.work.Path());
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(run.out.empty()) << run.out;
    EXPECT_NE(run.err.find(row.says), std::string::npos) << run.err;
    EXPECT_EQ(support::FolderNames(folder.work.Path()), before);
  }
}

// The stored report of the portal example. Together with the model that RunFolder copies it makes
// a finished run, so most tests of the reading commands need no analysis.
std::string PortalReport() { return support::FileBytes(kExamples / "portal-out/femkek.txt"); }

INSTANTIATE_TEST_SUITE_P(
    Table, BadReport,
    testing::Values(
        BadReportRow{"Missing", "", "no report"},
        BadReportRow{"OfAnotherModel", support::FileBytes(kExamples / "grid-out/femkek.txt"),
                     "belongs to another model"},
        BadReportRow{"OtherEndNodes", support::FileBytes(kExamples / "truss-out/femkek.txt"),
                     "belongs to another model"},
        BadReportRow{"HugeNodeNumber",
                     [] {
                       std::string report = PortalReport();
                       // 1e30 still fits a float but lies far beyond a 32-bit integer, so the
                       // reader has to turn it down before it is used as a node number.
                       report.replace(report.find("( 2)"), 4, "(1e30)");
                       return report;
                     }(),
                     "is not in the model"},
        // A member end node of 309 digits reads as infinity, which the report's
        // number text cannot show.
        BadReportRow{"EndNodeNumberOf309Digits",
                     [] {
                       std::string report = PortalReport();
                       // The text replaced is 7 bytes long, line ends included. A 1 with 308 zeros
                       // is 1e308, which a double can hold but a float, ending near 3.4e38,
                       // cannot; node numbers are floats, hence the infinity.
                       report.replace(report.find("\r\n 1 \r\n"), 7,
                                      "\r\n 1" + std::string(308, '0') + " \r\n");
                       return report;
                     }(),
                     "joins nodes  inf and 2 here"},
        BadReportRow{"Truncated", PortalReport().substr(0, PortalReport().size() / 2), "truncated"},
        BadReportRow{"NotAReport", "hello\r\n", "expected the heading"}),
    [](const testing::TestParamInfo<BadReportRow>& row) { return std::string(row.param.name); });

TEST(ReactionsCommand, CsvHasAHeaderAndOneRowPerSupportNode) {
  RunFolder folder(PortalReport());
  const support::ToolRun run =
      support::RunTool(SPFRAME_TOOL_BINARY, {"reactions", "--csv"}, folder.work.Path());
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out.substr(0, run.out.find('\n')), "node,Fx,Fy,Fz,Mx,My,Mz");
  // Three line ends: the header and the rows of the support nodes 1 and 4.
  EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 3);
  // The line ends on both sides pin a whole row: digits as in the report, and zeros written as a
  // bare 0.
  EXPECT_EQ(run.out.find("\n1,-1.0057,0,4.5398,0,-2.6376,0\n") != std::string::npos, true)
      << run.out;
}

// Undoes the example's encoding and line ends, converts the result back and asks for the very same
// bytes. The analysis of the converted file must then reproduce the stored report byte for byte.
TEST(ConvertCommand, UtfEightLfModelRunsToTheSameReport) {
  support::ScratchDirectory work("tool-convert");
  // The portal as typed on Linux: UTF-8, LF.
  std::string utf8 = tool::ToUtf8(support::FileBytes(kExamples / "portal.spf"));
  std::string lf;
  for (char c : utf8) {
    if (c != '\r') lf += c;
  }
  // Binary mode keeps the line ends as they were built, so the tool really meets LF alone.
  std::ofstream(work.Path() / "typed.spf", std::ios::binary) << lf;
  // The run gets a folder of its own, and the model keeps the name portal.spf there.
  fs::create_directory(work.Path() / "run");
  const support::ToolRun run = support::RunTool(
      SPFRAME_TOOL_BINARY, {"convert", "typed.spf", "run/portal.spf"}, work.Path());
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(support::FileBytes(work.Path() / "run/portal.spf"),
            support::FileBytes(kExamples / "portal.spf"));
  ASSERT_EQ(support::RunAnalysis(work.Path() / "run", "portal.spf", SPFRAME_BINARY), 0);
  EXPECT_EQ(support::FileBytes(work.Path() / "run/femkek.txt"), PortalReport());
}

TEST(ConvertCommand, RefusesWhatItCannotWriteAndWritesNothing) {
  support::ScratchDirectory work("tool-convert-bad");
  std::ofstream(work.Path() / "emoji.spf", std::ios::binary) << "SPF\nnodes 😀,1\n";
  // Known content for a file that is in the way, so the end of the test can tell whether it was
  // overwritten.
  std::ofstream(work.Path() / "taken.spf", std::ios::binary) << "old";
  fs::copy_file(kExamples / "portal.spf", work.Path() / "portal.spf");
  struct Row {
    std::vector<std::string> args;
    const char* says;
  };
  // Each row is refused for another reason: a character that cannot be written, an existing
  // target, a name the run uses for its own output (which --force does not override), a missing
  // source and a missing argument.
  const Row rows[] = {
      {{"convert", "emoji.spf", "out.spf"}, "😀"},
      {{"convert", "portal.spf", "taken.spf"}, "--force"},
      {{"convert", "--force", "portal.spf", "femkek.txt"}, "belongs to the run"},
      {{"convert", "missing.spf", "out.spf"}, "cannot read missing.spf"},
      {{"convert", "portal.spf"}, "--help"},
  };
  const std::set<std::string> before = support::FolderNames(work.Path());
  for (const Row& row : rows) {
    SCOPED_TRACE(row.args.back());
    const support::ToolRun run = support::RunTool(SPFRAME_TOOL_BINARY, row.args, work.Path());
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find(row.says), std::string::npos) << run.err;
    EXPECT_EQ(support::FolderNames(work.Path()), before);
  }
  // FolderNames compares names only, so an overwritten file would go unnoticed in the loop; its
  // content is checked here.
  EXPECT_EQ(support::FileBytes(work.Path() / "taken.spf"), "old");
}

TEST(CommandLine, HelpVersionAndBadUsage) {
  // The folder stays empty, which the last row relies on: reactions without a model name looks for
  // one in the folder and finds none.
  support::ScratchDirectory work("tool-cli");
  struct Row {
    std::vector<std::string> args;
    int status;
    const char* out;  // a part of stdout, or of stderr when the status is not 0
  };
  // Help and version go to standard output with status 0, usage errors to standard error with
  // status 2. The version is matched up to "1." so that a minor release does not break the test.
  const Row rows[] = {
      {{"--help"}, 0, "Usage: spframe-tool SUBCOMMAND"},
      {{"--version"}, 0, "spframe-tool 1."},
      {{"check", "--help"}, 0, "Usage: spframe-tool check MODEL"},
      {{"convert", "--help"}, 0, "Usage: spframe-tool convert"},
      {{"reactions", "--help"}, 0, "Usage: spframe-tool reactions"},
      {{"export", "--help"}, 0, "Usage: spframe-tool export"},
      {{"plot", "--help"}, 0, "Usage: spframe-tool plot"},
      {{}, 2, "a subcommand is needed"},
      {{"frobnicate"}, 2, "unknown subcommand"},
      {{"reactions", "--bogus"}, 2, "unknown option --bogus"},
      {{"check"}, 2, "check takes one model file"},
      {{"reactions"}, 2, "no model file"},
  };
  for (const Row& row : rows) {
    // front() and back() must not be called on an empty list, and one row passes no arguments at
    // all.
    SCOPED_TRACE(row.args.empty() ? "(none)" : row.args.front() + " " + row.args.back());
    const support::ToolRun run = support::RunTool(SPFRAME_TOOL_BINARY, row.args, work.Path());
    EXPECT_EQ(run.status, row.status);
    EXPECT_NE((row.status == 0 ? run.out : run.err).find(row.out), std::string::npos)
        << run.out << run.err;
  }
}

// Three outcomes: 0 for a model without such findings, 1 for a file that was read but has a fault,
// 2 for a file that could not be read.
TEST(CheckCommand, ExitStatusFollowsTheWorstFinding) {
  support::ScratchDirectory work("tool-check");
  std::string lf = support::FileBytes(kExamples / "portal.spf");
  // Taking out the CRs is the only change, so a finding on lf.spf that portal.spf does not give
  // comes from the line ends.
  lf.erase(std::remove(lf.begin(), lf.end(), '\r'), lf.end());
  std::ofstream(work.Path() / "lf.spf", std::ios::binary) << lf;
  fs::copy_file(kExamples / "portal.spf", work.Path() / "portal.spf");
  EXPECT_EQ(support::RunTool(SPFRAME_TOOL_BINARY, {"check", "portal.spf"}, work.Path()).status, 0);
  const support::ToolRun bad =
      support::RunTool(SPFRAME_TOOL_BINARY, {"check", "lf.spf"}, work.Path());
  EXPECT_EQ(bad.status, 1);
  // Findings are the result of the check and so appear on standard output, unlike the messages of
  // a refused command.
  EXPECT_NE(bad.out.find("LF alone"), std::string::npos) << bad.out;
  EXPECT_EQ(support::RunTool(SPFRAME_TOOL_BINARY, {"check", "none.spf"}, work.Path()).status, 2);
}

}  // namespace

namespace {

TEST(ExportCommand, CsvTablesAndJsonHoldTheRun) {
  RunFolder folder(PortalReport());
  const support::ToolRun csv = support::RunTool(
      SPFRAME_TOOL_BINARY, {"export", "--csv", "-o", "tables"}, folder.work.Path());
  ASSERT_EQ(csv.status, 0) << csv.err;
  struct Row {
    const char* file;
    const char* header;
    // Data rows without the header. The portal has 4 nodes, 3 members with 2 ends each, hence 6
    // rows of forces, and 2 supports.
    long rows;
  };
  for (const Row& row :
       {Row{"nodes.csv", "node,x [m],y [m],z [m]", 4},
        Row{"members.csv", "member,node i,node j,end condition,section,angle [deg],length [m]", 3},
        Row{"displacements.csv", "node,ux [cm],uy [cm],uz [cm],rx [rad],ry [rad],rz [rad]", 4},
        Row{"member_forces.csv", "member,end,node,N [t],Qy [t],Qz [t],Mt [t m],My [t m],Mz [t m]",
            6},
        Row{"reactions.csv", "node,Fx [t],Fy [t],Fz [t],Mx [t m],My [t m],Mz [t m]", 2}}) {
    SCOPED_TRACE(row.file);
    const std::string text = support::FileBytes(folder.work.Path() / "tables" / row.file);
    EXPECT_EQ(text.substr(0, text.find('\n')), row.header);
    // Each row ends in a line end, the last one too, so the count is the data rows plus one for
    // the header.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), row.rows + 1);
  }
  // Member 3 runs from node 4 to node 3: 4 m, and its end i carries N = 5.4602 t.
  EXPECT_NE(
      support::FileBytes(folder.work.Path() / "tables/members.csv").find("\n3,4,3,0000,1,0,4\n"),
      std::string::npos);
  EXPECT_NE(support::FileBytes(folder.work.Path() / "tables/member_forces.csv")
                .find("\n3,i,4,5.4602,0,0.99426,0,-2.6015,0\n"),
            std::string::npos);
  // The same command once more: the tables now exist, so it must refuse and point to --force.
  const support::ToolRun again = support::RunTool(
      SPFRAME_TOOL_BINARY, {"export", "--csv", "-o", "tables"}, folder.work.Path());
  EXPECT_EQ(again.status, 2);
  EXPECT_NE(again.err.find("--force"), std::string::npos);

  // Without -o the JSON goes to standard output, from where it is parsed below.
  const support::ToolRun json =
      support::RunTool(SPFRAME_TOOL_BINARY, {"export", "--json"}, folder.work.Path());
  ASSERT_EQ(json.status, 0) << json.err;
  QJsonParseError error;
  const QJsonDocument document =
      QJsonDocument::fromJson(QByteArray::fromStdString(json.out), &error);
  ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
  const QJsonObject root = document.object();
  // A key that is absent reads as an empty array in Qt, so a missing table would show up here as a
  // size of 0.
  EXPECT_EQ(root["nodes"].toArray().size(), 4);
  EXPECT_EQ(root["members"].toArray().size(), 3);
  EXPECT_EQ(root["member_forces"].toArray().size(), 6);
  EXPECT_EQ(root["free_unknowns"].toArray().size(), 0);
  const QJsonObject base = root["reactions"].toArray()[0].toObject();
  EXPECT_EQ(base["node"].toInt(), 1);
  // The report's digits must come through the JSON text unrounded: the value agrees with the Fz of
  // node 1 in the CSV row to within a few units in the last place.
  EXPECT_DOUBLE_EQ(base["Fz"].toDouble(), 4.5398);
}

}  // namespace

namespace {

TEST(ReportReader, LfLineEndsAndAMissingClosingByteReadTheSame) {
  const analysis::FrameModel model = tool::LoadModel((kExamples / "portal.spf").string());
  const std::string crlf = PortalReport();
  std::string lf;
  // Drops the last byte and, in the loop, the CRs. The report must not be empty, or size() - 1
  // would wrap around.
  for (char c : crlf.substr(0, crlf.size() - 1)) {  // without the closing 1A
    if (c != '\r') lf += c;
  }
  const tool::Report a = tool::ReadReport(crlf, model, "crlf");
  const tool::Report b = tool::ReadReport(lf, model, "lf");
  // Exact equality is right here, since both readings parse the same digits.
  EXPECT_EQ(a.displacement, b.displacement);
  ASSERT_EQ(b.members.size(), 3u);
  // Member 2, end j, at node 3: My = 1.3755 t m.
  EXPECT_EQ(b.members[1].node_j, 3.0f);
  // Indices count from 0: member 2 is [1], end j is [1], and My is place 4 of N, Qy, Qz, Mt, My,
  // Mz. Likewise the next line takes ux of node 2.
  EXPECT_DOUBLE_EQ(b.members[1].end[1][4], 1.3755);
  EXPECT_DOUBLE_EQ(b.displacement[1][0], 0.24453);
}

}  // namespace

namespace {

TEST(ReportReader, AReportWithoutTheLinesOfASupportedNodeIsOfAnotherModel) {
  // The portal with a fifth node, fully supported, read with the portal's report:
  // every restrained direction has its line in a report of the same model.
  std::vector<std::string> lines;
  const std::string text = support::FileBytes(kExamples / "portal.spf");
  // Splits at CRLF. What follows the last line end is dropped, so the text put together again
  // below holds whole lines only.
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find("\r\n", at);
    if (end == std::string::npos) break;
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  // The counts have to match the added lines: five nodes here and three supports in lines[5]. Only
  // the number after the first comma is replaced.
  lines[1] = lines[1].substr(0, lines[1].find(',')) + ",5";
  lines[5] = lines[5].substr(0, lines[5].find(',')) + ",3";
  // The new node goes in after the fourth one, while its support line goes to the end of the file,
  // where the support lines stand.
  lines.insert(lines.begin() + 11, "5,9,0,0");
  lines.push_back("5,1,1,1,1,1,1");
  std::string model_text;
  for (const std::string& line : lines) model_text += line + "\r\n";
  const analysis::FrameModel model = tool::ReadModelText(model_text, "five nodes");
  // Makes sure the edits gave a readable five-node model before the refusal of the report is
  // judged.
  ASSERT_EQ(model.node.x.Bound(), 5);
  // Caught by hand rather than with EXPECT_THROW because the message counts: it has to name the
  // node and the direction.
  try {
    tool::ReadReport(PortalReport(), model, "femkek.txt");
    ADD_FAILURE() << "read as the report of this model";
  } catch (const tool::InputError& e) {
    EXPECT_NE(
        std::string(e.what()).find("node 5 has no line for its restrained translation along x"),
        std::string::npos)
        << e.what();
  }
}

}  // namespace

namespace {

// A folder or a device where a subcommand reads a file: a message and status 2,
// nothing written; a FIFO that nobody writes to reads as empty, without a wait.
TEST(ToolInputs, AFolderOrADeviceIsRefusedAndAFifoIsReadWithoutAWait) {
  support::ScratchDirectory work("tool-inputs");
  fs::copy_file(kExamples / "portal.spf", work.Path() / "portal.spf");
  fs::copy_file(kExamples / "portal-out/femkek.txt", work.Path() / "femkek.txt");
  fs::create_directory(work.Path() / "folder");
  // Opening a FIFO for reading normally blocks until a writer turns up. None does here, so a plain
  // open in the tool would hang the test.
  ASSERT_EQ(::mkfifo((work.Path() / "fifo").c_str(), 0600), 0);
  struct Row {
    std::vector<std::string> args;
    const char* says;
  };
  // /dev/zero never ends, so the tool has to look at the kind of file before it reads. The FIFO
  // rows expect the messages an empty file gets, which differ by command.
  const Row rows[] = {
      {{"check", "."}, "it is a folder"},
      {{"check", "/dev/zero"}, "it is a device, not a file"},
      {{"convert", ".", "out.spf"}, "it is a folder"},
      {{"convert", "/dev/null", "out.spf"}, "it is a device"},
      {{"convert", "fifo", "out.spf"}, "not a space-frame model file"},
      {{"reactions", "--report", "folder"}, "it is a folder"},
      {{"reactions", "--report", "fifo"}, "the report is truncated"},
      {{"export", "--csv", "-o", "tables", "--report", "/dev/zero"}, "it is a device"},
      {{"export", "--json", "--model", "folder"}, "it is a folder"},
      {{"plot", "-o", "p.svg", "--model", "fifo"}, "the analysis cannot read ./fifo"},
  };
  const std::set<std::string> before = support::FolderNames(work.Path());
  for (const Row& row : rows) {
    // Uses the first two arguments, so a new row needs at least two.
    SCOPED_TRACE(row.args[0] + " " + row.args[1]);
    const support::ToolRun run = support::RunTool(SPFRAME_TOOL_BINARY, row.args, work.Path());
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find(row.says), std::string::npos) << run.err;
    EXPECT_EQ(support::FolderNames(work.Path()), before);
  }
}

// Every target is checked before the first is written: a folder where a file is
// to go is refused even with --force, and nothing else is written.
TEST(ExportCommand, ATargetThatIsAFolderStopsItBeforeAnythingIsWritten) {
  RunFolder folder(PortalReport());
  const fs::path work = folder.work.Path();
  fs::create_directories(work / "out.json");
  // One table's name is taken by a folder. If tables were written as they are checked, some of the
  // others could already lie in tab when this one is refused.
  fs::create_directories(work / "tab/reactions.csv");
  const support::ToolRun json = support::RunTool(
      SPFRAME_TOOL_BINARY, {"export", "--json", "-o", "out.json", "--force"}, work);
  EXPECT_EQ(json.status, 2);
  EXPECT_NE(json.err.find("will not replace out.json: it is a folder"), std::string::npos)
      << json.err;
  // The folder in the way must be left as it was, with nothing put inside it.
  EXPECT_TRUE(fs::is_empty(work / "out.json"));
  const support::ToolRun csv =
      support::RunTool(SPFRAME_TOOL_BINARY, {"export", "--csv", "-o", "tab", "--force"}, work);
  EXPECT_EQ(csv.status, 2);
  EXPECT_NE(csv.err.find("tab/reactions.csv: it is a folder"), std::string::npos) << csv.err;
  EXPECT_EQ(support::FolderNames(work / "tab"), std::set<std::string>{"reactions.csv"});
}

}  // namespace

namespace {

// The portal example with some lines replaced (1-based).
std::string PortalWith(const std::vector<std::pair<std::size_t, std::string>>& edits) {
  const std::string text = support::FileBytes(kExamples / "portal.spf");
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find("\r\n", at);
    if (end == std::string::npos) break;
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  // Line numbers count from 1, so 14 changes lines[13]. They are not checked against the file:
  // they must lie within it, and a line added to or taken from portal.spf shifts what each edit
  // hits.
  for (const auto& [line, replacement] : edits) lines[line - 1] = replacement;
  std::string out;
  for (const std::string& line : lines) out += line + "\r\n";
  return out;
}

// The portal with its beam hinged about y at both ends and both bases free in
// ry: a sway mechanism that the horizontal load moves. The run ends as a
// normal one, with a sway of some 1e14 cm and reactions of some 1e7 t.
const std::vector<std::pair<std::size_t, std::string>> kHingedPortal = {
    {14, "2,2,3,1010,2,0"}, {23, "1,1,1,1,1,0,1"}, {24, "4,1,1,1,1,0,1"}};

// A folder holding `model` as m.spf and what the analysis leaves on it.
struct AnalysedFolder {
  support::ScratchDirectory work{"tool-analysed"};
  // The analysis must end with status 0 even for a mechanism. EXPECT is used because the fatal
  // ASSERT macros return from the function, which a constructor does not allow.
  explicit AnalysedFolder(const std::string& model) {
    std::ofstream(work.Path() / "m.spf", std::ios::binary) << model;
    EXPECT_EQ(support::RunAnalysis(work.Path(), "m.spf", SPFRAME_BINARY), 0);
  }
};

// The rows of a table that starts after `heading`, up to the first empty line.
std::vector<std::string> TableRows(const std::string& text, const std::string& heading) {
  std::vector<std::string> rows;
  std::size_t at = text.find(heading);
  if (at == std::string::npos) return rows;
  at = text.find('\n', at) + 1;
  while (at < text.size() && text[at] != '\n') {
    const std::size_t end = text.find('\n', at);
    rows.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return rows;
}

// Uses the mechanism for its huge reactions: a value such as -28591000.0000 takes 14 characters
// and would run into its neighbour in columns of a narrow fixed width.
TEST(ReactionsCommand, NumberColumnsStayApartForAnyValue) {
  AnalysedFolder folder(PortalWith(kHingedPortal));
  const support::ToolRun run =
      support::RunTool(SPFRAME_TOOL_BINARY, {"reactions"}, folder.work.Path());
  // The status is not asked for, since it is 1 for this model; only the tables matter here.
  ASSERT_FALSE(run.out.empty()) << run.err;
  const std::vector<std::string> reactions = TableRows(run.out, "Support reactions");
  const std::vector<std::string> sums = TableRows(run.out, "Equilibrium (sums");
  // The line of heads and one row for each of the two supports.
  ASSERT_EQ(reactions.size(), 3u) << run.out;
  ASSERT_GE(sums.size(), 4u) << run.out;
  for (const std::vector<std::string>* table : {&reactions, &sums}) {
    // Every row below the heads has its head and six cells apart, all rows of
    // one length.
    for (std::size_t r = 0; r < 4 && r < table->size(); ++r) {
      // Splits at blanks, so two numbers that touch would count as one cell and leave fewer than
      // seven.
      std::istringstream words((*table)[r]);
      std::vector<std::string> cells;
      for (std::string w; words >> w;) cells.push_back(w);
      // Row 0 holds the column heads. Its words are not counted; it only sets the length that the
      // other rows must have.
      if (r > 0) {
        EXPECT_EQ(cells.size(), 7u) << (*table)[r];
        EXPECT_EQ((*table)[r].size(), (*table)[0].size()) << (*table)[r];
      }
    }
  }
  EXPECT_NE(run.out.find(" -28591000.0000 "), std::string::npos) << run.out;
}

TEST(EquilibriumVerdict, TheHingedPortalIsAMechanismWithStatusOne) {
  AnalysedFolder folder(PortalWith(kHingedPortal));
  // The warning goes to standard error in both forms, so the CSV on standard output stays readable
  // by a program.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"reactions"}, {"reactions", "--csv"}}) {
    SCOPED_TRACE(args.back());
    const support::ToolRun run = support::RunTool(SPFRAME_TOOL_BINARY, args, folder.work.Path());
    // Status 1, not 2: the command did its work, but the result is not to be relied on.
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("warning: the frame is a mechanism or nearly one: the member end "
                           "forces miss equilibrium by 5.72e+07 t"),
              std::string::npos)
        << run.err;
  }
  // In the JSON the verdict is part of the data, so a program reading it need not parse the
  // warning.
  const support::ToolRun json =
      support::RunTool(SPFRAME_TOOL_BINARY, {"export", "--json"}, folder.work.Path());
  EXPECT_NE(json.out.find("\"verdict\": \"mechanism\""), std::string::npos) << json.out;
}

}  // namespace

namespace {

// The main program on a mechanism: every file and the screen as always, and one
// line on standard error after the run; nothing on standard error otherwise.
TEST(MechanismNote, OneLineOnStandardErrorAfterARunWhoseResidualShowsAMechanism) {
  struct Row {
    const char* name;
    std::string model;
    const char* says;  // nullptr: nothing on standard error
  };
  // The last row frees all rotations at both bases, so the frame can tip about the line through
  // them. Its loads act in its own plane and do not set that motion off, so no note is due.
  const Row rows[] = {
      {"hinged portal", PortalWith(kHingedPortal),
       "spframe: the frame is a mechanism or nearly one: at node 3 along x"},
      {"portal", support::FileBytes(kExamples / "portal.spf"), nullptr},
      {"unloaded mechanism", PortalWith({{23, "1,1,1,1,0,0,0"}, {24, "4,1,1,1,0,0,0"}}), nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    support::ScratchDirectory work("mechanism-note");
    std::ofstream(work.Path() / "m.spf", std::ios::binary) << row.model;
    // The program reads the model's name from standard input and works in the current folder,
    // hence the cd. The status of a pipe is that of its last command, so the check below sees the
    // program's own status and not that of printf.
    const std::string command = "cd " + support::ShellQuoted(work.Path().string()) +
                                " && printf 'm.spf\\n' | " + support::ShellQuoted(SPFRAME_BINARY) +
                                " > screen.txt 2> err.txt";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string err = support::FileBytes(work.Path() / "err.txt");
    if (row.says == nullptr) {
      EXPECT_EQ(err, "");
      continue;
    }
    // The note must stand at the very start of standard error, and the single line end counted
    // next means nothing else follows on further lines.
    EXPECT_EQ(err.rfind(row.says, 0), 0u) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    // The note belongs to standard error alone; the screen and the four result files must not
    // mention it.
    for (const char* file : {"screen.txt", "femkek.txt", "fem.txt", "femprt.txt", "femrot.txt"}) {
      EXPECT_EQ(support::FileBytes(work.Path() / file).find("mechanism"), std::string::npos)
          << file;
    }
  }
}

}  // namespace
