// The pictures of plot: the SVG's structure (one path per member in each
// layer), PNG and PDF output, and the deformed shape of a cantilever, all
// painted without a display.

#include <gtest/gtest.h>

#include <QXmlStreamReader>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "spframe_tool/model_source.h"
#include "spframe_tool/plot_render.h"
#include "spframe_tool/plot_scene.h"
#include "spframe_tool/report_reader.h"
#include "support/file_bytes.h"
#include "support/scratch_directory.h"
#include "support/tool_runs.h"

namespace {

namespace fs = std::filesystem;

const fs::path kExamples = SPFRAME_SOURCE_DIR "/examples";
const fs::path kData = SPFRAME_TEST_DATA;

struct FinishedRun {
  analysis::FrameModel model;
  tool::Report report;
};

FinishedRun Load(const fs::path& model, const fs::path& report) {
  FinishedRun run;
  run.model = tool::LoadModel(model.string());
  run.report = tool::LoadReport(report.string(), run.model);
  return run;
}

FinishedRun Portal() { return Load(kExamples / "portal.spf", kExamples / "portal-out/femkek.txt"); }

FinishedRun Cantilever() {
  return Load(kData / "golden-cantilever-x/model.spf",
              kData / "golden-cantilever-x/expected/femkek.txt");
}

// The path elements of an SVG by the stroke colour of the group that holds
// them, each as its "d" text.
std::map<std::string, std::vector<std::string>> PathsByStroke(const QByteArray& svg) {
  std::map<std::string, std::vector<std::string>> paths;
  std::vector<std::string> strokes;
  QXmlStreamReader xml(svg);
  while (!xml.atEnd()) {
    xml.readNext();
    if (xml.isStartElement()) {
      const QString stroke = xml.attributes().value("stroke").toString();
      strokes.push_back(stroke.isEmpty() && !strokes.empty() ? strokes.back()
                                                             : stroke.toStdString());
      if (xml.name() == QLatin1String("path")) {
        paths[strokes.back()].push_back(xml.attributes().value("d").toString().toStdString());
      }
    } else if (xml.isEndElement()) {
      strokes.pop_back();
    }
  }
  EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
  return paths;
}

std::string Hex(const QColor& colour) { return colour.name().toStdString(); }

class Plot : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    unsetenv("DISPLAY");  // painting must not need one
    unsetenv("WAYLAND_DISPLAY");
    tool::EnsurePaintingApplication();
  }
};

TEST_F(Plot, SvgHasOnePathPerMemberInEachLayer) {
  const FinishedRun run = Portal();
  struct Row {
    tool::PlotView view;
    tool::Diagram diagram;
    std::size_t views;  // areas painted
  };
  for (const Row& row : {Row{tool::PlotView::Iso, tool::Diagram::MomentY, 1},
                         Row{tool::PlotView::XZ, tool::Diagram::Axial, 1},
                         Row{tool::PlotView::All, tool::Diagram::MomentZ, 4}}) {
    SCOPED_TRACE(static_cast<int>(row.view));
    tool::PlotOptions options;
    options.diagram = row.diagram;
    const tool::PlotScene scene = tool::BuildScene(run.model, &run.report, options, "portal");
    tool::PlotPicture picture;
    picture.format = tool::PlotFormat::Svg;
    picture.view = row.view;
    const auto paths = PathsByStroke(tool::RenderScene(scene, picture));
    for (const QColor& layer : {tool::kFrameColour, tool::kDeformedColour, tool::kDiagramColour}) {
      SCOPED_TRACE(Hex(layer));
      ASSERT_EQ(paths.count(Hex(layer)), 1u);
      EXPECT_EQ(paths.at(Hex(layer)).size(), 3 * row.views);
    }
  }
}

TEST_F(Plot, FrameAloneHasNoDeformedLayer) {
  const FinishedRun run = Portal();
  const tool::PlotScene scene = tool::BuildScene(run.model, nullptr, {}, "portal");
  tool::PlotPicture picture;
  picture.format = tool::PlotFormat::Svg;
  const auto paths = PathsByStroke(tool::RenderScene(scene, picture));
  EXPECT_EQ(paths.at(Hex(tool::kFrameColour)).size(), 3u);
  EXPECT_EQ(paths.count(Hex(tool::kDeformedColour)), 0u);
}

TEST_F(Plot, CantileverTipMovesAndTheSupportDoesNot) {
  // Tip at 3 m: dx = 7.1429E-03 cm, dy = -2.8571 cm by hand (P L / E A, P L^3 / 3 E Iz).
  const FinishedRun run = Cantilever();
  tool::PlotOptions options;
  options.scale = 10;
  const tool::PlotScene scene = tool::BuildScene(run.model, &run.report, options, "cantilever");
  ASSERT_EQ(scene.nodes.size(), 2u);
  EXPECT_EQ(scene.nodes[0].moved, scene.nodes[0].at);
  EXPECT_NEAR(scene.nodes[1].moved[0] - scene.nodes[1].at[0], 10 * 7.1429e-5, 1e-8);
  EXPECT_NEAR(scene.nodes[1].moved[1] - scene.nodes[1].at[1], 10 * -2.8571e-2, 1e-6);
  EXPECT_EQ(scene.nodes[1].moved[2], scene.nodes[1].at[2]);

  // In the plan the deformed path starts where the frame's does and ends apart.
  tool::PlotPicture picture;
  picture.format = tool::PlotFormat::Svg;
  picture.view = tool::PlotView::XY;
  const auto paths = PathsByStroke(tool::RenderScene(scene, picture));
  const std::string frame = paths.at(Hex(tool::kFrameColour)).at(0);
  const std::string moved = paths.at(Hex(tool::kDeformedColour)).at(0);
  EXPECT_EQ(frame.substr(0, frame.find('L')), moved.substr(0, moved.find('L')));
  EXPECT_NE(frame.substr(frame.find('L')), moved.substr(moved.find('L')));
}

TEST_F(Plot, DefaultScaleDrawsTheLargestTranslationAsATenthOfTheFrame) {
  // The portal's largest translation, 0.2446 cm at node 2 of a 6 m frame:
  // 0.6 m / 0.002446 m = 245, rounded down to 200.
  const FinishedRun run = Portal();
  const tool::PlotScene scene = tool::BuildScene(run.model, &run.report, {}, "portal");
  EXPECT_EQ(scene.largest_translation_node, 2);
  EXPECT_DOUBLE_EQ(scene.scale, 200);
  struct Row {
    double in, out;
  };
  for (const Row& row : {Row{347, 200}, Row{5, 5}, Row{0.0123, 0.01}, Row{99.9, 50}}) {
    EXPECT_DOUBLE_EQ(tool::RoundScale(row.in), row.out) << row.in;
  }
}

TEST_F(Plot, PngAndPdfAreWritten) {
  const FinishedRun run = Portal();
  const tool::PlotScene scene = tool::BuildScene(run.model, &run.report, {}, "portal");
  tool::PlotPicture picture;
  picture.format = tool::PlotFormat::Png;
  const QByteArray png = tool::RenderScene(scene, picture);
  ASSERT_GT(png.size(), 1000);
  EXPECT_EQ(png.left(8), QByteArray("\x89PNG\r\n\x1a\n", 8));
  picture.format = tool::PlotFormat::Pdf;
  const QByteArray pdf = tool::RenderScene(scene, picture);
  ASSERT_GT(pdf.size(), 1000);
  EXPECT_EQ(pdf.left(5), QByteArray("%PDF-"));
}

TEST(PlotCommand, WritesEachFormatWithoutADisplayAndRefusesBadRequests) {
  support::ScratchDirectory work("tool-plot");
  fs::copy_file(kExamples / "portal.spf", work.Path() / "portal.spf");
  for (const char* name : {"p.svg", "p.png", "p.pdf"}) {
    const support::ToolRun run =
        support::RunTool(SPFRAME_TOOL_BINARY, {"plot", "-o", name, "--view", "all"}, work.Path());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_GT(fs::file_size(work.Path() / name), 1000u) << name;
  }
  struct Row {
    std::vector<std::string> args;
    const char* says;
  };
  const Row rows[] = {
      {{"plot", "-o", "p.svg"}, "--force"},
      {{"plot", "-o", "p.gif"}, ".svg, .png or .pdf"},
      {{"plot"}, "needs -o"},
      {{"plot", "-o", "q.svg", "--view", "top"}, "--view"},
      {{"plot", "-o", "q.svg", "--moment", "x"}, "--moment"},
      {{"plot", "-o", "q.svg", "--scale", "-1"}, "--scale"},
      {{"plot", "-o", "q.svg", "--moment", "y"}, "needs the report"},
  };
  const std::set<std::string> before = support::FolderNames(work.Path());
  const std::string svg = support::FileBytes(work.Path() / "p.svg");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.says);
    const support::ToolRun run = support::RunTool(SPFRAME_TOOL_BINARY, row.args, work.Path());
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find(row.says), std::string::npos) << run.err;
    EXPECT_EQ(support::FolderNames(work.Path()), before);
  }
  EXPECT_EQ(support::FileBytes(work.Path() / "p.svg"), svg);
}

}  // namespace
