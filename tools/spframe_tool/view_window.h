#pragma once

// The interactive view's window: the canvas, a diagram selector (N, Qy, Qz,
// Mt, My, Mz), a deformation slider, the values of the picked node or member,
// lists of nodes and members whose selection shows in the picture, and saving
// the picture as PNG or SVG.

#include <QMainWindow>
#include <memory>
#include <string>

#include "analysis/model/frame_model.h"
#include "spframe_tool/plot_scene.h"
#include "spframe_tool/report_reader.h"
#include "spframe_tool/statics.h"
#include "spframe_tool/study_results.h"
#include "spframe_tool/view_canvas.h"

class QComboBox;
class QSlider;
class QLabel;
class QTableWidget;
class QTableView;

namespace tool {

// What the window shows; `report` and `statics` only when `has_results`.
struct ViewData {
  std::string title;
  analysis::FrameModel model;
  bool has_results = false;
  Report report;
  Statics statics;
  std::string note;  // why there are no results, shown in the status bar
  // A study's results, offered on a selector beside the run's; null for none.
  std::shared_ptr<const StudyResults> study;
  std::string study_folder;
};

class ViewWindow : public QMainWindow {
 public:
  explicit ViewWindow(std::shared_ptr<const ViewData> shown, QWidget* parent = nullptr);
  ~ViewWindow() override;

  ViewCanvas& Canvas() { return *canvas_; }
  QTableWidget& Values() { return *values_; }
  QComboBox& DiagramSelector() { return *diagram_; }
  QSlider& DeformationSlider() { return *deformation_; }
  QTableView& MemberList() { return *member_list_; }
  QTableView& NodeList() { return *node_list_; }
  // The run's results (0) or a study's case, combination or envelope (1 on).
  QComboBox& StateSelector() { return *state_; }

  // Shows a node's or member's values and selects it in the lists.
  void ShowPick(const ViewPick& pick);

 private:
  // A name and its value, as the last row of the values table.
  void AddValueRow(const QString& name, const QString& value);
  void FillNode(std::int32_t index);
  void FillMember(std::int32_t index);
  void SaveAs(const char* filter, const char* extension);
  void ShowState(int index);
  void ShowScale(int slider);

  std::shared_ptr<const ViewData> data_;
  PlotScene scene_;
  ViewCanvas* canvas_ = nullptr;
  QTableWidget* values_ = nullptr;
  QComboBox* diagram_ = nullptr;
  QComboBox* state_ = nullptr;
  // What the values table shows: the run's report, or the chosen state's.
  const Report* shown_report_ = nullptr;
  bool shown_results_ = false;
  Report state_report_;
  std::vector<StateReaction> state_reactions_;
  std::unique_ptr<StateExtras> extras_;
  QSlider* deformation_ = nullptr;
  QLabel* scale_ = nullptr;
  QTableView* member_list_ = nullptr;
  QTableView* node_list_ = nullptr;
  bool listing_ = false;  // a list selection made by the window itself
};

}  // namespace tool
