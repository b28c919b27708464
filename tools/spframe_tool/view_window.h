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

  // Shows a node's or member's values and selects it in the lists.
  void ShowPick(const ViewPick& pick);

 private:
  void FillNode(std::int32_t index);
  void FillMember(std::int32_t index);
  void SaveAs(const char* filter, const char* extension);

  std::shared_ptr<const ViewData> data_;
  PlotScene scene_;
  ViewCanvas* canvas_ = nullptr;
  QTableWidget* values_ = nullptr;
  QComboBox* diagram_ = nullptr;
  QSlider* deformation_ = nullptr;
  QLabel* scale_ = nullptr;
  QTableView* member_list_ = nullptr;
  QTableView* node_list_ = nullptr;
  bool listing_ = false;  // a list selection made by the window itself
};

}  // namespace tool
