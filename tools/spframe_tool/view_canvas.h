#pragma once

// The interactive view's drawing area: the frame in 3D, turned with the left
// button, moved with the right, zoomed with the wheel, fixed views on keys
// (P plan, F x-z elevation, S y-z elevation, I axonometric, Home to fit, N node
// and member numbers on or off); the
// deformed shape at a chosen share of its default scale; one member force as a
// diagram; a node or member picked with a click. Projections go into buffers
// kept between frames, so that turning allocates nothing.

#include <QLineF>
#include <QPointF>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "spframe_tool/plot_scene.h"
#include "spframe_tool/view_camera.h"

namespace tool {

struct ViewPick {
  enum class Kind { None, Node, Member } kind = Kind::None;
  std::int32_t index = -1;  // into PlotScene::nodes or PlotScene::members
};

class ViewCanvas : public QWidget {
 public:
  ViewCanvas(const PlotScene& scene, bool has_results, QWidget* parent = nullptr);

  // Takes up the scene again after it was built anew (another state of a
  // study); the camera stays.
  void Reload(bool has_results);

  void SetPreset(ViewPreset preset);
  void Fit();
  // 0 leaves the deformed shape out; 1 is the scene's default scale.
  void SetDeformation(double share);
  double Deformation() const { return share_; }
  // A component 0..5 (N Qy Qz Mt My Mz), or -1 for none.
  void SetDiagram(int component);
  void Select(const ViewPick& pick);
  void SetNumbers(bool shown);
  bool Numbers() const { return numbers_; }
  const ViewPick& Selected() const { return selected_; }
  void OnPick(std::function<void(const ViewPick&)> listener) { on_pick_ = std::move(listener); }

  const Camera& View() const { return camera_; }
  // Where a node is drawn now (frame, or deformed shape when one is shown).
  QPointF ScreenPoint(std::int32_t node) const;
  ViewPick PickAt(const QPointF& at) const;

  // The picture as the widget shows it, into any paint device of its size.
  void PaintTo(QPainter& p, bool quick) const;
  // Writes a PNG or SVG (by the name's end); false when it cannot.
  bool Save(const std::string& path) const;

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  Point3 Position(std::size_t node) const;
  QPointF Map(const Point3& p) const;
  void Project() const;
  void BuildDiagram();
  void PaintNumbers(QPainter& p) const;

  const PlotScene& scene_;
  bool has_results_ = false;
  std::vector<Point3> displacement_;  // m drawn at share 1, per node
  Camera camera_;
  bool fitted_ = false;
  double share_ = 1;
  int component_ = -1;
  double diagram_scale_ = 0;     // m per t or t m
  std::vector<Point3> diagram_;  // each outline, from diagram_starts_[k]
  std::vector<std::size_t> diagram_starts_;
  std::vector<bool> diagram_low_;  // outline k is an envelope's smallest values (dashed)
  ViewPick selected_;
  bool numbers_ = false;
  std::function<void(const ViewPick&)> on_pick_;
  // Kept between frames.
  mutable std::vector<QPointF> screen_, diagram_screen_;
  mutable std::vector<QLineF> lines_, moved_lines_;
  QPointF press_{}, last_{};
  Qt::MouseButton button_ = Qt::NoButton;
  bool dragged_ = false;
};

}  // namespace tool
