// The interactive view on Qt's offscreen platform, driven by synthetic mouse
// and key events: a drag turns the picture as the camera's turn says, a click
// on a member shows its end forces, a row of a list selects in the picture,
// the picture is saved, and the window closes. Each state's screenshot is kept
// in tool_view_test-shots/ beside the test for a person to look at.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QSlider>
#include <QStatusBar>
#include <QTableView>
#include <QTableWidget>
#include <QXmlStreamReader>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "common/leak_suppressions.h"
#include "spframe_tool/model_source.h"
#include "spframe_tool/report_reader.h"
#include "spframe_tool/statics.h"
#include "spframe_tool/study_results.h"
#include "spframe_tool/view_window.h"
#include "support/file_bytes.h"
#include "support/scratch_directory.h"
#include "support/tool_runs.h"

namespace {

namespace fs = std::filesystem;

const fs::path kExamples = SPFRAME_SOURCE_DIR "/examples";

std::shared_ptr<tool::ViewData> Portal() {
  auto data = std::make_shared<tool::ViewData>();
  data->title = "portal.spf";
  data->model = tool::LoadModel((kExamples / "portal.spf").string());
  data->report = tool::LoadReport((kExamples / "portal-out/femkek.txt").string(), data->model);
  data->statics = tool::ComputeStatics(data->model, data->report);
  data->has_results = true;
  return data;
}

// Where the test started (a scratch folder may become the current one).
const fs::path kShots = fs::current_path() / "tool_view_test-shots";

fs::path Shots() {
  fs::create_directories(kShots);
  return kShots;
}

void Shoot(tool::ViewWindow& window, const std::string& name) {
  ASSERT_TRUE(window.grab().save(QString::fromStdString((Shots() / (name + ".png")).string())));
}

void Mouse(QWidget& target, QEvent::Type type, const QPointF& at, Qt::MouseButton button) {
  const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : button;
  QMouseEvent event(type, at, target.mapToGlobal(at),
                    type == QEvent::MouseMove ? Qt::NoButton : button, held, Qt::NoModifier);
  QApplication::sendEvent(&target, &event);
}

void Key(QWidget& target, int key) {
  QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
  QApplication::sendEvent(&target, &event);
}

// The text of the values table, one "quantity=value" line per row.
std::string ValuesText(QTableWidget& table) {
  std::string text;
  for (int r = 0; r < table.rowCount(); ++r) {
    text += table.item(r, 0)->text().toStdString() + "=" + table.item(r, 1)->text().toStdString() +
            "\n";
  }
  return text;
}

std::string Fixed4(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.4f", value);
  return text;
}

class View : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "tool_view_test";
    static char* argv[] = {name, nullptr};
    static QApplication* application = new QApplication(argc, argv);
    (void)application;
  }

  void SetUp() override {
    window_ = new tool::ViewWindow(Portal());
    window_->setAttribute(Qt::WA_DeleteOnClose);
    window_->resize(1200, 800);
    window_->show();
    QApplication::processEvents();
  }
  void TearDown() override {
    if (window_) window_->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  QPointer<tool::ViewWindow> window_;
};

// In the plan the camera looks down Z, so a drag to the right by d pixels
// turns the picture about the widget's centre by d * kTurnPerPixel,
// anticlockwise: a node's offset from the centre turns by that angle.
TEST_F(View, DragTurnsThePictureAsTheRotationSays) {
  tool::ViewCanvas& canvas = window_->Canvas();
  Key(canvas, Qt::Key_P);
  Shoot(*window_, "1-plan");
  const QPointF centre(canvas.width() / 2.0, canvas.height() / 2.0);
  const QPointF before = canvas.ScreenPoint(2);  // node 3, a top corner
  const double dragged = 60;
  Mouse(canvas, QEvent::MouseButtonPress, before, Qt::LeftButton);
  Mouse(canvas, QEvent::MouseMove, before + QPointF(dragged / 2, 0), Qt::LeftButton);
  Mouse(canvas, QEvent::MouseMove, before + QPointF(dragged, 0), Qt::LeftButton);
  Mouse(canvas, QEvent::MouseButtonRelease, before + QPointF(dragged, 0), Qt::LeftButton);
  Shoot(*window_, "2-plan-turned");
  const double angle = dragged * tool::kTurnPerPixel;
  const double x = before.x() - centre.x(), up = centre.y() - before.y();
  const QPointF expected(centre.x() + x * std::cos(angle) - up * std::sin(angle),
                         centre.y() - (x * std::sin(angle) + up * std::cos(angle)));
  const QPointF after = canvas.ScreenPoint(2);
  EXPECT_NEAR(after.x(), expected.x(), 1e-6);
  EXPECT_NEAR(after.y(), expected.y(), 1e-6);
  EXPECT_GT(std::hypot(after.x() - before.x(), after.y() - before.y()), 5);
  EXPECT_EQ(canvas.Selected().kind, tool::ViewPick::Kind::None) << "a drag is not a click";

  // The right button moves the picture without turning it.
  const QPointF start = canvas.ScreenPoint(0);
  Mouse(canvas, QEvent::MouseButtonPress, QPointF(300, 300), Qt::RightButton);
  Mouse(canvas, QEvent::MouseMove, QPointF(340, 290), Qt::RightButton);
  Mouse(canvas, QEvent::MouseButtonRelease, QPointF(340, 290), Qt::RightButton);
  EXPECT_NEAR(canvas.ScreenPoint(0).x() - start.x(), 40, 1e-6);
  EXPECT_NEAR(canvas.ScreenPoint(0).y() - start.y(), -10, 1e-6);
}

// A click on the beam (member 2) in the x-z elevation lists the twelve end
// forces of its block in the report; a row of the node list selects the node.
TEST_F(View, ClickOnAMemberShowsItsEndForcesAndAListRowSelects) {
  tool::ViewCanvas& canvas = window_->Canvas();
  Key(canvas, Qt::Key_F);
  const QPointF middle = (canvas.ScreenPoint(1) + canvas.ScreenPoint(2)) / 2;
  Mouse(canvas, QEvent::MouseButtonPress, middle, Qt::LeftButton);
  Mouse(canvas, QEvent::MouseButtonRelease, middle, Qt::LeftButton);
  Shoot(*window_, "3-beam-picked");
  ASSERT_EQ(canvas.Selected().kind, tool::ViewPick::Kind::Member);
  EXPECT_EQ(canvas.Selected().index, 1);
  const analysis::FrameModel model = tool::LoadModel((kExamples / "portal.spf").string());
  const tool::Report report =
      tool::LoadReport((kExamples / "portal-out/femkek.txt").string(), model);
  const std::string values = ValuesText(window_->Values());
  EXPECT_NE(values.find("member=2\n"), std::string::npos) << values;
  static const char* const kNames[6] = {"N", "Qy", "Qz", "Mt", "My", "Mz"};
  static const char* const kUnits[6] = {"t", "t", "t", "t m", "t m", "t m"};
  for (int end = 0; end < 2; ++end) {
    for (int k = 0; k < 6; ++k) {
      const std::string row = std::string(kNames[k]) + (end == 0 ? " i [" : " j [") + kUnits[k] +
                              "]=" + Fixed4(report.members[1].end[end][k]) + "\n";
      EXPECT_NE(values.find(row), std::string::npos) << row << values;
    }
  }
  EXPECT_EQ(window_->MemberList().currentIndex().row(), 1);

  window_->NodeList().selectRow(3);
  EXPECT_EQ(canvas.Selected().kind, tool::ViewPick::Kind::Node);
  EXPECT_EQ(canvas.Selected().index, 3);
  EXPECT_NE(ValuesText(window_->Values()).find("node=4\n"), std::string::npos);
  Shoot(*window_, "4-node-from-list");
}

TEST_F(View, DiagramsScaleSavingAndClosing) {
  tool::ViewCanvas& canvas = window_->Canvas();
  Key(canvas, Qt::Key_I);
  window_->DiagramSelector().setCurrentIndex(5);  // My
  Shoot(*window_, "5-moment-my");
  // Without deformation a node is drawn at its place: the slider at 0 puts
  // the tip back where the frame is; at 200 % it moves twice as far.
  const QPointF at_one = canvas.ScreenPoint(1);
  window_->DeformationSlider().setValue(0);
  const QPointF at_zero = canvas.ScreenPoint(1);
  window_->DeformationSlider().setValue(200);
  const QPointF at_two = canvas.ScreenPoint(1);
  EXPECT_NEAR(at_two.x() - at_zero.x(), 2 * (at_one.x() - at_zero.x()), 1e-6);
  EXPECT_NEAR(at_two.y() - at_zero.y(), 2 * (at_one.y() - at_zero.y()), 1e-6);
  EXPECT_GT(std::hypot(at_one.x() - at_zero.x(), at_one.y() - at_zero.y()), 1);

  Key(canvas, Qt::Key_N);  // node and member numbers
  EXPECT_TRUE(canvas.Numbers());
  support::ScratchDirectory folder("tool-view-save");
  const fs::path png = folder.Path() / "view.png", svg = folder.Path() / "view.svg";
  ASSERT_TRUE(canvas.Save(png.string()));
  ASSERT_TRUE(canvas.Save(svg.string()));
  EXPECT_EQ(support::FileBytes(png).substr(1, 3), "PNG");
  QXmlStreamReader xml(QByteArray::fromStdString(support::FileBytes(svg)));
  while (!xml.atEnd()) xml.readNext();
  EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
  const std::string drawing = support::FileBytes(svg);
  for (const char* number : {">[1]<", ">[2]<", ">[3]<", ">4<"}) {
    EXPECT_NE(drawing.find(number), std::string::npos) << number;
  }
  EXPECT_FALSE(canvas.Save((folder.Path() / "view.gif").string()));

  window_->close();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(window_.isNull()) << "the window is gone once closed";
}

TEST(ViewCommand, RefusesWithoutADisplayOrWithABadReport) {
  support::ScratchDirectory work("tool-view");
  fs::copy_file(kExamples / "portal.spf", work.Path() / "portal.spf");
  unsetenv("QT_QPA_PLATFORM");
  unsetenv("WAYLAND_DISPLAY");
  const support::ToolRun no_display = support::RunTool(SPFRAME_TOOL_BINARY, {"view"}, work.Path());
  EXPECT_EQ(no_display.status, 2);
  EXPECT_NE(no_display.err.find("needs a display"), std::string::npos) << no_display.err;
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"view", "--report", "missing.txt"},
        std::vector<std::string>{"view", "--report", (kExamples / "truss-out/femkek.txt").string()},
        std::vector<std::string>{"view", "a", "b"}}) {
    const support::ToolRun run = support::RunTool(SPFRAME_TOOL_BINARY, args, work.Path());
    EXPECT_EQ(run.status, 2) << run.err;
  }
  unsetenv("QT_QPA_PLATFORM");
}

}  // namespace

namespace {

// A study's combination on the selector: its end forces in the values table,
// as the study's own results give them.
TEST_F(View, StudyStatesAreOnTheSelector) {
  support::ScratchDirectory folder("tool-view-study");
  for (const char* name : {"two-storey.spf", "two-storey.toml"}) {
    fs::copy_file(kExamples / name, folder.Path() / name);
  }
  ASSERT_EQ(
      support::RunTool(SPFRAME_TOOL_BINARY, {"study", "two-storey.toml"}, folder.Path()).status, 0);
  const std::string written = (folder.Path() / "two-storey").string();
  auto data = std::make_shared<tool::ViewData>();
  data->title = "two-storey.spf";
  data->model = tool::LoadModel((kExamples / "two-storey.spf").string());
  data->study = std::make_shared<tool::StudyResults>(tool::ReadStudyResults(written));
  data->study_folder = written;
  tool::ViewWindow window(data);
  window.resize(1200, 800);
  window.show();
  QApplication::processEvents();
  QComboBox& states = window.StateSelector();
  ASSERT_EQ(states.count(), 1 + 3 + 3 + 1);  // the model alone, D L W, ULS1-3, ULS
  states.setCurrentIndex(4);                 // ULS1
  window.DiagramSelector().setCurrentIndex(5);
  window.ShowPick({tool::ViewPick::Kind::Member, 8});
  Shoot(window, "6-study-uls1-member-9");
  const tool::LoadState& uls1 = data->study->combinations.at(0);
  ASSERT_EQ(uls1.name, "ULS1");
  const std::string values = ValuesText(window.Values());
  EXPECT_NE(values.find("My i [t m]=" + Fixed4(uls1.end_forces[8][0][4]) + "\n"), std::string::npos)
      << values;
  EXPECT_NE(values.find("N j [t]=" + Fixed4(uls1.end_forces[8][1][0]) + "\n"), std::string::npos);
  // A support node lists the combination's reactions.
  const tool::StateReaction& base = uls1.reactions.at(0);
  window.ShowPick({tool::ViewPick::Kind::Node, base.node - 1});
  EXPECT_NE(ValuesText(window.Values()).find("Rz [t]=" + Fixed4(base.value[2]) + "\n"),
            std::string::npos)
      << ValuesText(window.Values());
  states.setCurrentIndex(7);  // the envelope: no one deformed shape
  EXPECT_FALSE(window.DeformationSlider().isEnabled());
  Shoot(window, "7-study-envelope");
}

}  // namespace

namespace {

// A run that failed leaves no results: the model is shown alone, nothing can
// be chosen that needs results, and the status bar says why.
TEST_F(View, ModelAloneSaysWhy) {
  auto data = std::make_shared<tool::ViewData>();
  data->title = "portal.spf";
  data->model = tool::LoadModel((kExamples / "portal.spf").string());
  data->note = "femkek.txt ends before the heading of the displacements";
  tool::ViewWindow window(data);
  window.resize(1000, 700);
  window.show();
  QApplication::processEvents();
  EXPECT_FALSE(window.DiagramSelector().isEnabled());
  EXPECT_FALSE(window.DeformationSlider().isEnabled());
  EXPECT_FALSE(window.StateSelector().isEnabled());
  EXPECT_EQ(window.statusBar()->currentMessage().toStdString(), data->note);
  window.ShowPick({tool::ViewPick::Kind::Member, 0});
  const std::string values = ValuesText(window.Values());
  EXPECT_NE(values.find("length [m]=4.000\n"), std::string::npos) << values;
  EXPECT_EQ(values.find("N i"), std::string::npos) << "no forces without results";
  Shoot(window, "8-model-alone");
}

}  // namespace
