// The calculation report: its PDF read back as text (pdftotext) for the input,
// the reactions, the equilibrium and its verdict, tables that go on over pages
// under their header again, Japanese names; the model alone when the run
// failed; refusals that leave nothing behind.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "spframe_tool/calc_report_document.h"
#include "spframe_tool/model_source.h"
#include "spframe_tool/report_reader.h"
#include "support/file_bytes.h"
#include "support/frame_model_text.h"
#include "support/scratch_directory.h"
#include "support/tool_runs.h"

namespace {

namespace fs = std::filesystem;

const fs::path kExamples = SPFRAME_SOURCE_DIR "/examples";

// The text of a PDF's pages `first` to `last` (0: to the end).
std::string PdfText(const fs::path& pdf, int first = 1, int last = 0) {
  const fs::path text = pdf.string() + ".txt";
  std::string command = "pdftotext -layout -f " + std::to_string(first);
  if (last > 0) command += " -l " + std::to_string(last);
  command += " " + support::ShellQuoted(pdf.string()) + " " + support::ShellQuoted(text.string());
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  const std::string bytes = support::FileBytes(text);
  fs::remove(text);
  return bytes;
}

int PdfPages(const fs::path& pdf) {
  const std::string all = PdfText(pdf);
  int pages = 0;
  for (std::size_t at = all.find('\f'); at != std::string::npos; at = all.find('\f', at + 1)) {
    ++pages;
  }
  return pages;
}

bool Holds(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// A finished run of `model` (copied from the examples) in a scratch folder.
struct FinishedRun {
  support::ScratchDirectory folder{"tool-report"};
  FinishedRun(const fs::path& model, const std::string& name) {
    fs::copy_file(model, folder.Path() / name);
    EXPECT_EQ(support::RunAnalysis(folder.Path(), name, SPFRAME_BINARY), 0);
  }
  support::ToolRun Tool(const std::vector<std::string>& args) const {
    return support::RunTool(SPFRAME_TOOL_BINARY, args, folder.Path());
  }
};

// The portal carries 2 t along X and 5 t down at each top corner: the vertical
// reactions share the 10 t (4.5398 + 5.4602), the horizontal ones the 2 t.
TEST(CalcReport, PdfHoldsInputReactionsEquilibriumAndVerdict) {
  const FinishedRun run(kExamples / "portal.spf", "portal.spf");
  const support::ToolRun tool = run.Tool({"report", "-o", "portal.pdf", "--html", "portal.html"});
  ASSERT_EQ(tool.status, 0) << tool.err;
  const std::string text = PdfText(run.folder.Path() / "portal.pdf");
  for (const char* part : {"Calculation report: portal.spf", "spframe-tool ", "2.2 Members",
                           "6.000", "Support reactions", "-1.0057", "4.5398", "5.4602", "-0.9943",
                           "-2.6376", "-10.0000", "Verdict: equilibrium holds", "Largest",
                           "page 1 of ", "Bending moment in the x-z elevation"}) {
    EXPECT_TRUE(Holds(text, part)) << part;
  }
  EXPECT_DOUBLE_EQ(4.5398 + 5.4602, 10.0);
  const std::string html = support::FileBytes(run.folder.Path() / "portal.html");
  EXPECT_TRUE(Holds(html, "<td class=\"n\">4.5398</td>"));
  EXPECT_TRUE(Holds(html, "Verdict: equilibrium holds"));
  EXPECT_TRUE(Holds(html, "<svg"));
}

TEST(CalcReport, LongTablesGoOnUnderTheirHeaderAndLargeModelsKeepToTheMaxima) {
  support::FrameShape shape;
  shape.bays_x = 3, shape.bays_y = 3, shape.storeys = 20;  // 336 nodes
  support::ScratchDirectory folder("tool-report-long");
  std::ofstream(folder.Path() / "frame.spf", std::ios::binary) << support::FrameModelText(shape);
  ASSERT_EQ(support::RunAnalysis(folder.Path(), "frame.spf", SPFRAME_BINARY), 0);
  const auto tool = [&](std::vector<std::string> args) {
    return support::RunTool(SPFRAME_TOOL_BINARY, args, folder.Path());
  };
  ASSERT_EQ(tool({"report", "-o", "short.pdf"}).status, 0);
  const std::string short_text = PdfText(folder.Path() / "short.pdf");
  EXPECT_TRUE(Holds(short_text, "336 nodes: listed with --full"));
  EXPECT_TRUE(Holds(short_text, "Verdict: equilibrium holds"));
  ASSERT_EQ(tool({"report", "-o", "full.pdf", "--full"}).status, 0);
  const fs::path full = folder.Path() / "full.pdf";
  const int pages = PdfPages(full);
  EXPECT_GT(pages, PdfPages(folder.Path() / "short.pdf"));
  // The node table runs from page 1 over the next: its header is there again,
  // and the last page's footer counts them all.
  EXPECT_TRUE(Holds(PdfText(full, 1, 1), "2.1 Nodes"));
  const std::string second = PdfText(full, 2, 2);
  EXPECT_TRUE(Holds(second, "X [m]") && Holds(second, "Z [m]")) << second;
  EXPECT_FALSE(Holds(second, "2.1 Nodes"));
  EXPECT_TRUE(Holds(PdfText(full, pages, pages),
                    "page " + std::to_string(pages) + " of " + std::to_string(pages)));
}

// A run that fails (a cantilever without its support) leaves a report holding
// the closing byte only: the model alone, with why, under its Japanese name.
TEST(CalcReport, FailedRunGivesTheModelAloneWithWhy) {
  support::ScratchDirectory folder("tool-report-failed");
  std::string model = support::FileBytes(kExamples / "cantilever.spf");
  const std::size_t fixed = model.rfind("1,1,1,1,1,1,1");
  ASSERT_NE(fixed, std::string::npos);
  model.replace(fixed, 13, "1,0,0,0,0,0,0");
  const std::string utf8 = "\xe7\x89\x87\xe6\x8c\x81\xe3\x81\xa1\xe6\xa2\x81.spf";
  std::ofstream(folder.Path() / utf8, std::ios::binary) << model;
  support::RunAnalysis(folder.Path(), utf8, SPFRAME_BINARY);
  ASSERT_EQ(support::FileBytes(folder.Path() / "femkek.txt"), "\x1a");
  const support::ToolRun run =
      support::RunTool(SPFRAME_TOOL_BINARY, {"report", "-o", "r.pdf"}, folder.Path());
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(Holds(run.err, "truncated")) << run.err;
  const std::string text = PdfText(folder.Path() / "r.pdf");
  EXPECT_TRUE(Holds(text, "Calculation report: " + utf8));
  EXPECT_TRUE(Holds(text, "No results:"));
  EXPECT_TRUE(Holds(text, "mechanism"));  // the check names the cause
  EXPECT_TRUE(Holds(text, "2.1 Nodes"));
  EXPECT_FALSE(Holds(text, "Verdict"));
}

TEST(CalcReport, RefusalsWriteNothing) {
  const FinishedRun run(kExamples / "portal.spf", "portal.spf");
  ASSERT_EQ(run.Tool({"report", "-o", "kept.pdf"}).status, 0);
  const std::string kept = support::FileBytes(run.folder.Path() / "kept.pdf");
  support::ScratchDirectory other("tool-report-other");
  fs::copy_file(kExamples / "truss.spf", other.Path() / "truss.spf");
  ASSERT_EQ(support::RunAnalysis(other.Path(), "truss.spf", SPFRAME_BINARY), 0);
  const std::string foreign = (other.Path() / "femkek.txt").string();
  struct Row {
    std::vector<std::string> args;
    const char* says;
  };
  const Row rows[] = {
      {{"report", "-o", "kept.pdf"}, "--force"},
      {{"report"}, "needs -o"},
      {{"report", "-o", "r.doc"}, ".pdf or .html"},
      {{"report", "-o", "r.pdf", "--report", "missing.txt"}, "no report missing.txt"},
      {{"report", "-o", "r.pdf", "--report", foreign}, "another model"},
      {{"report", "-o", "r.pdf", "--html", "r.txt"}, ".html"},
      {{"report", "-o", "r.pdf", "--html", "kept.pdf"}, ".html"},
  };
  const auto before = support::FolderNames(run.folder.Path());
  for (const Row& row : rows) {
    SCOPED_TRACE(row.says);
    const support::ToolRun refused = run.Tool(row.args);
    EXPECT_EQ(refused.status, 2);
    EXPECT_TRUE(Holds(refused.err, row.says)) << refused.err;
    EXPECT_EQ(support::FolderNames(run.folder.Path()), before);
  }
  EXPECT_EQ(support::FileBytes(run.folder.Path() / "kept.pdf"), kept);
}

// The cantilever of the examples, fixed at node 1 at the origin: its one
// support end carries N 0, Qy -0.5, Qz 1 t and Mt 0, My -2, Mz -1 t m (the
// report's values), so the report's digits allow 5e-5 (0.5 + 1) t and
// 5e-5 (2 + 1) t m with the node at the origin, besides a millionth of the
// loads (1.5 t at 2 m from the origin).
TEST(CalcReport, VerdictComesFromTheReportsRoundingBound) {
  const analysis::FrameModel model = tool::LoadModel((kExamples / "cantilever.spf").string());
  const tool::Report report =
      tool::LoadReport((kExamples / "cantilever-out/femkek.txt").string(), model);
  const tool::EquilibriumBound bound = tool::RoundingBound(model, report);
  EXPECT_NEAR(bound.force, 5e-5 * 1.5 + 1e-6 * 1.5, 1e-12);
  EXPECT_NEAR(bound.moment, 5e-5 * 3 + 1e-6 * 1.5 * 2, 1e-12);
  tool::Equilibrium e;
  EXPECT_TRUE(tool::EquilibriumHolds(e, bound));
  e.residual[2] = 0.5 * bound.force;
  e.residual[4] = -0.9 * bound.moment;
  EXPECT_TRUE(tool::EquilibriumHolds(e, bound));
  e.residual[4] = -1.1 * bound.moment;  // a report of another load, a faulty turn of axes
  EXPECT_FALSE(tool::EquilibriumHolds(e, bound));
}

}  // namespace
