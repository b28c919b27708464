// The pictures of plot: the SVG's structure (one path per member in each
// layer), PNG and PDF output, and the deformed shape of a cantilever, all
// painted without a display.

#include <gtest/gtest.h>

#include <QXmlStreamReader>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "spframe_tool/model_part.h"
#include "spframe_tool/model_source.h"
#include "spframe_tool/plot_member_sheet.h"
#include "spframe_tool/plot_render.h"
#include "spframe_tool/plot_scene.h"
#include "spframe_tool/report_reader.h"
#include "spframe_tool/tool_error.h"
#include "support/file_bytes.h"
#include "support/scratch_directory.h"
#include "support/tool_runs.h"

namespace {

namespace fs = std::filesystem;

// Loads a model with its finished report, builds a scene from them and renders it to bytes, then
// checks the scene's numbers and the picture. SVG output is parsed back into path texts keyed by
// stroke colour, so a layer can be counted and compared without looking at pixels. PNG and PDF
// output are checked by size and leading bytes only. The last test instead runs the tool's binary
// in a scratch folder and looks at its exit status, messages and files.
const fs::path kExamples = SPFRAME_SOURCE_DIR "/examples";
const fs::path kData = SPFRAME_TEST_DATA;

struct FinishedRun {
  analysis::FrameModel model;
  tool::Report report;
};

// The model has to be loaded first, because LoadReport takes it as an argument to read the report
// against.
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
  // A stack with one entry for each open element: the stroke in force there, its own or inherited.
  std::vector<std::string> strokes;
  QXmlStreamReader xml(svg);
  while (!xml.atEnd()) {
    xml.readNext();
    if (xml.isStartElement()) {
      const QString stroke = xml.attributes().value("stroke").toString();
      // An element without a stroke attribute repeats its parent's entry; at the root, with no
      // parent, an empty string is pushed.
      strokes.push_back(stroke.isEmpty() && !strokes.empty() ? strokes.back()
                                                             : stroke.toStdString());
      // The element's own entry is already on the stack, so a stroke set on the path itself would
      // take precedence over its group's.
      if (xml.name() == QLatin1String("path")) {
        paths[strokes.back()].push_back(xml.attributes().value("d").toString().toStdString());
      }
    } else if (xml.isEndElement()) {
      // Balances the push made at the matching start element, which brings the parent's stroke
      // back for the next sibling.
      strokes.pop_back();
    }
  }
  // The loop also ends on malformed XML, which would otherwise look like a picture with fewer
  // paths.
  EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
  return paths;
}

// QColor::name gives the form "#rrggbb" in lower case, so the lookups rely on the SVG writing its
// strokes the same way.
std::string Hex(const QColor& colour) { return colour.name().toStdString(); }

struct SvgText {
  std::string text, fill;
  double x = 0, y = 0;
};

// The text elements of an SVG with their colour and place.
std::vector<SvgText> TextsOf(const QByteArray& svg) {
  std::vector<SvgText> texts;
  QXmlStreamReader xml(svg);
  while (!xml.atEnd()) {
    xml.readNext();
    if (!xml.isStartElement() || xml.name() != QLatin1String("text")) continue;
    SvgText t;
    t.fill = xml.attributes().value("fill").toString().toStdString();
    t.x = xml.attributes().value("x").toDouble();
    t.y = xml.attributes().value("y").toDouble();
    t.text = xml.readElementText().trimmed().toStdString();
    texts.push_back(t);
  }
  return texts;
}

bool HasText(const std::vector<SvgText>& texts, const std::string& text) {
  return std::any_of(texts.begin(), texts.end(), [&](const SvgText& t) { return t.text == text; });
}

QByteArray Svg(const tool::PlotScene& scene, tool::PlotView view, int width = 1200,
               int height = 900) {
  tool::PlotPicture picture;
  picture.format = tool::PlotFormat::Svg;
  picture.view = view;
  picture.width = width;
  picture.height = height;
  return tool::RenderScene(scene, picture);
}

class Plot : public testing::Test {
 protected:
  // Runs once before the first test of this fixture. The variables are cleared before the
  // application is created, since Qt chooses its platform at that point.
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
    auto paths = PathsByStroke(tool::RenderScene(scene, picture));
    // The axial force is the bars themselves, in the colour of their sign.
    for (const QColor& bar : {tool::kTensionColour, tool::kCompressionColour}) {
      for (const std::string& d : paths[Hex(bar)]) paths[Hex(tool::kDiagramColour)].push_back(d);
    }
    for (const QColor& layer : {tool::kFrameColour, tool::kDeformedColour, tool::kDiagramColour}) {
      SCOPED_TRACE(Hex(layer));
      ASSERT_EQ(paths.count(Hex(layer)), 1u);
      EXPECT_EQ(paths.at(Hex(layer)).size(), 3 * row.views);
    }
  }
}

TEST_F(Plot, FrameAloneHasNoDeformedLayer) {
  const FinishedRun run = Portal();
  // A null report leaves the scene without displacements, so only the frame's own layer is
  // expected.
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
  // The scene is in metres and the hand values are in centimetres: 7.1429E-03 cm is 7.1429e-5 m,
  // drawn ten times larger at scale 10.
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
  // The text before the first "L" is the path's starting point and the rest is the line drawn from
  // it. Equal starts and different remainders show that the support stays put while the beam
  // bends.
  EXPECT_EQ(frame.substr(0, frame.find('L')), moved.substr(0, moved.find('L')));
  EXPECT_NE(frame.substr(frame.find('L')), moved.substr(moved.find('L')));
}

TEST_F(Plot, DefaultScaleDrawsTheLargestTranslationAsATenthOfTheFrame) {
  // The portal's largest translation, 0.2446 cm at node 2 of a 6 m frame:
  // 0.6 m / 0.002446 m = 245, rounded down to 200.
  const FinishedRun run = Portal();
  // Default options give no scale, so BuildScene picks one from the largest translation.
  const tool::PlotScene scene = tool::BuildScene(run.model, &run.report, {}, "portal");
  EXPECT_EQ(scene.largest_translation_node, 2);
  EXPECT_DOUBLE_EQ(scene.scale, 200);
  struct Row {
    double in, out;
  };
  // These rows round down to 1, 2 or 5 times a power of ten: 347 gives 200 and 99.9 gives 50,
  // while 5 is already such a value and stays.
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
  // The PNG signature is eight bytes long; the explicit length makes the comparison cover exactly
  // those.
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
      {{"plot", "-o", "q.svg", "--storey", "99"}, "holds no member and no node"},
      {{"plot", "-o", "q.svg", "--members", "2-1"}, "--members"},
      {{"plot", "-o", "q.svg", "--size", "300x200"}, "too small for the legend"},
      {{"plot", "-o", "q.svg", "--moment", "view", "--axial"}, "one of --moment"},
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

namespace {

// The golden cantilever: 3 m along X, fixed at node 1, Fx = 5 t and Fy = -2 t at
// the tip. By hand: N = +5 t (tension) all along; Mz = P L = 2 * 3 = 6 t m at
// the support, 0 at the tip; bending about z shows in the plan.
TEST_F(Plot, CantileverShowsItsLoadSupportMomentAndTensionWithValues) {
  const FinishedRun run = Cantilever();
  tool::PlotOptions options;
  options.diagram = tool::Diagram::Moment;
  const auto moment =
      TextsOf(Svg(tool::BuildScene(run.model, &run.report, options, "c"), tool::PlotView::XY));
  EXPECT_TRUE(HasText(moment, "Fx 5, Fy -2 t"));
  const auto six = std::find_if(moment.begin(), moment.end(),
                                [](const SvgText& t) { return t.text == "6" || t.text == "-6"; });
  ASSERT_NE(six, moment.end()) << "the support moment P L";
  EXPECT_TRUE(HasText(moment, "X") && HasText(moment, "Y") && HasText(moment, "Z"))
      << "the axis triad";

  options.diagram = tool::Diagram::Axial;
  const QByteArray axial =
      Svg(tool::BuildScene(run.model, &run.report, options, "c"), tool::PlotView::XY);
  const auto paths = PathsByStroke(axial);
  ASSERT_EQ(paths.count(Hex(tool::kTensionColour)), 1u);
  EXPECT_EQ(paths.count(Hex(tool::kCompressionColour)), 0u);
  const auto texts = TextsOf(axial);
  const auto five =
      std::find_if(texts.begin(), texts.end(), [](const SvgText& t) { return t.text == "5"; });
  ASSERT_NE(five, texts.end());
  EXPECT_EQ(five->fill, Hex(tool::kTensionColour));
}

// The portal's columns (axes y = Y, z = -X) sway in the x-z elevation: their
// moment there is My, as it is for the beam; a column turned by 90 degrees
// carries that moment as Mz. The plan shows the members' other plane.
TEST_F(Plot, MomentInTheViewsPlaneFollowsEachMembersAxes) {
  const FinishedRun run = Portal();
  tool::PlotOptions options;
  options.diagram = tool::Diagram::Moment;
  const tool::PlotScene scene = tool::BuildScene(run.model, &run.report, options, "portal");
  const tool::Point3 elevation = tool::ViewNormal(tool::PlotView::XZ);
  for (const tool::PlotMember& m : scene.members) {
    const tool::MemberDiagram d = tool::DiagramInView(scene, m, elevation);
    EXPECT_EQ(d.component, tool::kMy) << m.number;
    // Values as the report's end forces give them: -My(i), +My(j).
    EXPECT_DOUBLE_EQ(d.at_i, -run.report.members[m.number - 1].end[0][4]);
    EXPECT_DOUBLE_EQ(d.at_j, run.report.members[m.number - 1].end[1][4]);
  }
  // The left column's base moment, 2.64 t m, is written in the elevation.
  EXPECT_TRUE(HasText(TextsOf(Svg(scene, tool::PlotView::XZ)), "2.64"));
  EXPECT_EQ(
      tool::DiagramInView(scene, scene.members[1], tool::ViewNormal(tool::PlotView::XY)).component,
      tool::kMz);

  const std::string turned =
      "SPF\r\nn,3\r\nm,2\r\ns,1\r\nl,1\r\nq,1\r\nh\r\n1,0,0,0\r\n2,0,0,3\r\n3,4,0,3\r\nh\r\n"
      "1,1,2,0000,1,90\r\n2,2,3,0000,1,0\r\nh\r\n1,100,8000,3000,500,2100,810\r\nh\r\n"
      "3,0,0,-1,0,0,0\r\nh\r\n1,1,1,1,1,1,1\r\n";
  const analysis::FrameModel model = tool::ReadModelText(turned, "turned.spf");
  tool::PlotScene frame = tool::BuildScene(model, nullptr, {}, "turned");
  frame.diagram = tool::Diagram::Moment;
  EXPECT_EQ(tool::DiagramInView(frame, frame.members[0], elevation).component, tool::kMz);
  EXPECT_EQ(tool::DiagramInView(frame, frame.members[1], elevation).component, tool::kMy);
}

TEST(PlotPart, ListsBoxesAndStoreysSelectMembersWithBothEndsInside) {
  const analysis::FrameModel model = tool::LoadModel((kExamples / "portal.spf").string());
  EXPECT_EQ(tool::ParseNumberList("1-3,7,2", "--members"), (std::set<std::int32_t>{1, 2, 3, 7}));
  for (const char* bad : {"", "3-1", "0", "1,,2", "a", "1-2-3"}) {
    EXPECT_THROW(tool::ParseNumberList(bad, "--members"), tool::UsageError) << bad;
  }
  EXPECT_THROW(tool::ParseBox("0,0,0,1,1"), tool::UsageError);
  struct Row {
    tool::PartSelection selection;
    std::vector<bool> members, nodes;
  };
  tool::PartSelection beam, left, roof, box;
  beam.members = std::set<std::int32_t>{2};
  left.nodes = std::set<std::int32_t>{1, 2, 3};
  roof.storey = 4;
  box.box = tool::ParseBox("-1,-1,-1,6,1,3.9");  // only the column bases
  const Row rows[] = {
      {{}, {true, true, true}, {true, true, true, true}},
      {beam, {false, true, false}, {false, true, true, false}},
      {left, {true, true, false}, {true, true, true, false}},
      {roof, {false, true, false}, {false, true, true, false}},
      {box, {false, false, false}, {true, false, false, true}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(tool::DescribeSelection(row.selection));
    const tool::ModelPart part = tool::SelectPart(model, row.selection);
    EXPECT_EQ(part.member, row.members);
    EXPECT_EQ(part.node, row.nodes);
  }
  tool::PartSelection nothing;
  nothing.storey = 2;
  EXPECT_THROW(tool::SelectPart(model, nothing), tool::InputError);
}

TEST_F(Plot, PartLabelsLoadsAndSmallPages) {
  const FinishedRun run = Portal();
  tool::PlotOptions options;
  options.part.members = std::set<std::int32_t>{2};
  const auto beam =
      TextsOf(Svg(tool::BuildScene(run.model, &run.report, options, "p"), tool::PlotView::XZ));
  EXPECT_TRUE(HasText(beam, "[2]"));
  EXPECT_FALSE(HasText(beam, "[1]"));
  EXPECT_TRUE(HasText(beam, "part: members 2"));

  options = {};
  options.values = options.node_numbers = options.member_numbers = false;
  options.loads = false;
  options.diagram = tool::Diagram::Moment;
  const tool::PlotScene bare = tool::BuildScene(run.model, &run.report, options, "p");
  const QByteArray svg = Svg(bare, tool::PlotView::XZ);
  for (const SvgText& t : TextsOf(svg)) {
    EXPECT_EQ(t.fill, "#000000") << t.text;  // legend, caption and triad only
  }
  EXPECT_EQ(PathsByStroke(svg).count(Hex(tool::kLoadColour)), 0u);

  // The legend wraps on a narrow page and stays inside it; a page without room
  // for the frame is refused.
  const auto narrow = TextsOf(Svg(bare, tool::PlotView::XZ, 320, 560));
  for (const SvgText& t : narrow) {
    EXPECT_LT(t.x, 320) << t.text;
    EXPECT_LT(t.y, 560) << t.text;
  }
  EXPECT_THROW(Svg(bare, tool::PlotView::XZ, 300, 200), tool::UsageError);
  EXPECT_THROW(Svg(bare, tool::PlotView::All, 400, 400), tool::UsageError);
}

TEST_F(Plot, MemberSheetShowsTheSixForcesWithEndValues) {
  const FinishedRun run = Cantilever();
  tool::PlotOptions options;
  options.part.members = std::set<std::int32_t>{1};
  const tool::PlotScene scene = tool::BuildScene(run.model, &run.report, options, "c");
  tool::PlotPicture picture;
  picture.format = tool::PlotFormat::Svg;
  const auto texts = TextsOf(tool::RenderMemberSheet(scene, 1, picture));
  const auto count = [&](const std::string& text) {
    return std::count_if(texts.begin(), texts.end(),
                         [&](const SvgText& t) { return t.text == text; });
  };
  EXPECT_EQ(count("5"), 2);                // N at both ends
  EXPECT_EQ(count("-6") + count("6"), 1);  // Mz at the support ...
  EXPECT_GE(count("0"), 1);                // ... and 0 at the tip
  EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const SvgText& t) {
    return t.text.find("length 3 m") != std::string::npos;
  }));
  EXPECT_THROW(tool::RenderMemberSheet(scene, 2, picture), tool::InputError);
}

}  // namespace

namespace {

// A study of the two-storey example, written into a scratch folder.
struct Study {
  support::ScratchDirectory folder{"tool-plot-study"};
  Study() {
    for (const char* name : {"two-storey.spf", "two-storey.toml"}) {
      fs::copy_file(kExamples / name, folder.Path() / name);
    }
    const support::ToolRun run =
        support::RunTool(SPFRAME_TOOL_BINARY, {"study", "two-storey.toml"}, folder.Path());
    EXPECT_EQ(run.status, 0) << run.err;
  }
  support::ToolRun Plot(std::vector<std::string> args) const {
    args.insert(args.begin(), {"plot", "--study", "two-storey"});
    return support::RunTool(SPFRAME_TOOL_BINARY, args, folder.Path());
  }
};

// The beams carry member loads, so their moment is largest inside the span:
// the picture writes the value the study's diagrams.csv has there.
TEST(PlotStudy, StatesShowTheirOwnDiagramsAndEnvelopesTheirBounds) {
  const Study study;
  const support::ToolRun run =
      study.Plot({"--state", "ULS1", "--moment", "view", "--view", "xz", "-o", "u.svg"});
  ASSERT_EQ(run.status, 0) << run.err;
  const auto texts =
      TextsOf(QByteArray::fromStdString(support::FileBytes(study.folder.Path() / "u.svg")));
  EXPECT_TRUE(HasText(texts, "two-storey.spf, ULS1: gravity"));
  // Member 9's stations in the x-z elevation: the span's largest My.
  std::istringstream csv(support::FileBytes(study.folder.Path() / "two-storey/ULS1/diagrams.csv"));
  std::string line;
  std::getline(csv, line);
  std::vector<double> span;
  while (std::getline(csv, line)) {
    std::vector<std::string> cells;
    std::stringstream row(line);
    for (std::string cell; std::getline(row, cell, ',');) cells.push_back(cell);
    if (cells.size() == 8 && cells[0] == "9") span.push_back(std::stod(cells[6]));
  }
  ASSERT_GT(span.size(), 3u);
  const double inside = *std::max_element(span.begin() + 1, span.end() - 1, [](double a, double b) {
    return std::fabs(a) < std::fabs(b);
  });
  char text[32];
  std::snprintf(text, sizeof text, "%.3g", inside);
  EXPECT_TRUE(HasText(texts, text)) << text;

  // The study leaves the model's own nodal loads out: ULS1 has none, ULS2 the
  // wind's 0.4 t at nodes 9 and 12 times 1.6.
  for (const SvgText& t : texts) EXPECT_NE(t.text.rfind("F", 0), 0u) << t.text;
  ASSERT_EQ(study.Plot({"--state", "ULS2", "--view", "xz", "-o", "w.svg"}).status, 0);
  const auto wind =
      TextsOf(QByteArray::fromStdString(support::FileBytes(study.folder.Path() / "w.svg")));
  EXPECT_EQ(std::count_if(wind.begin(), wind.end(),
                          [](const SvgText& t) { return t.text == "Fx 0.64 t"; }),
            2);
  // Member loads of ULS2 = 1.2 D + 0.5 L + 1.6 W, by hand: the first-floor beam
  // 1.2 (1.2 + 72.38e-4 * 7.85) + 0.5 * 0.9 = 1.958 t/m down, the roof beam
  // 1.2 (1.2 + 0.0568) = 1.508, a windward column 1.6 * 0.25 = 0.4 across and
  // its own weight 1.2 * 118.4e-4 * 7.85 = 0.1115 t/m down.
  for (const char* load : {"wz -1.96 t/m", "wz -1.51 t/m", "wx 0.4, wz -0.112 t/m"}) {
    EXPECT_TRUE(HasText(wind, load)) << load;
  }

  // The envelope's largest moments along member 9, from its diagrams_max.csv:
  // the span's largest is written too, not only the end values.
  ASSERT_EQ(
      study.Plot({"--state", "ULS", "--moment", "view", "--view", "xz", "-o", "e.svg"}).status, 0);
  const auto envelope =
      TextsOf(QByteArray::fromStdString(support::FileBytes(study.folder.Path() / "e.svg")));
  EXPECT_TRUE(std::any_of(envelope.begin(), envelope.end(), [](const SvgText& t) {
    return t.text == "two-storey.spf, ULS (envelope of ULS1 ULS2 ULS3)";
  }));
  std::istringstream bounds(
      support::FileBytes(study.folder.Path() / "two-storey/ULS/diagrams_max.csv"));
  std::getline(bounds, line);
  std::vector<double> largest;
  while (std::getline(bounds, line)) {
    if (line.rfind("9,", 0) == 0) {
      std::vector<std::string> cells;
      std::stringstream row(line);
      for (std::string cell; std::getline(row, cell, ',');) cells.push_back(cell);
      largest.push_back(std::stod(cells.at(6)));
    }
  }
  ASSERT_GE(largest.size(), span.size());
  const double bound =
      *std::max_element(largest.begin() + 1, largest.end() - 1,
                        [](double a, double b) { return std::fabs(a) < std::fabs(b); });
  std::snprintf(text, sizeof text, "%.3g", bound);
  EXPECT_TRUE(HasText(envelope, text)) << text;

  const support::ToolRun unknown = study.Plot({"--state", "ULS9", "-o", "x.svg"});
  EXPECT_EQ(unknown.status, 2);
  EXPECT_NE(unknown.err.find("D, L, W, ULS1, ULS2, ULS3, ULS"), std::string::npos) << unknown.err;
  EXPECT_EQ(study.Plot({"-o", "x.svg"}).status, 2);
  EXPECT_FALSE(fs::exists(study.folder.Path() / "x.svg"));
}

}  // namespace
