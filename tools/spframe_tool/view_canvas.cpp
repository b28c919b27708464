/*
 * Draws the scene through a camera and turns mouse, wheel and key input into changes of that
 * camera, the selection or the numbers. Reload derives displacements and buffer sizes from the
 * scene, and BuildDiagram lays the diagram out in structure coordinates, so a turn only needs
 * Project to map points to pixels. Setters change their field and call update(); Qt then calls
 * paintEvent, which goes through PaintTo, as Save does for files. The scene is held by reference,
 * so its owner must keep it alive and call Reload after replacing it.
 */
#include "spframe_tool/view_canvas.h"

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QSvgGenerator>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "spframe_tool/plot_labels.h"
#include "spframe_tool/plot_render.h"

namespace tool {
namespace {

constexpr double kNodeReach = 7, kMemberReach = 6;  // pixels a click may miss by
constexpr std::size_t kSmoothMembers = 1500;        // smooth lines while turning up to this
const QColor kSelectedColour{0xe0, 0x10, 0x10};

double Dot(const Point3& a, const Point3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

double SegmentDistance(const QPointF& p, const QPointF& a, const QPointF& b) {
  const QPointF ab = b - a, ap = p - a;
  const double length = QPointF::dotProduct(ab, ab);
  // length holds the squared length. t is the place of the nearest point along the segment, held
  // to 0..1 so that past an end the distance is to that end: for (0, 0) to (10, 0), the point (13,
  // 4) gives t = 1 and 5 pixels. A member seen end on has no length and counts as a point.
  const double t = length > 0 ? std::clamp(QPointF::dotProduct(ap, ab) / length, 0.0, 1.0) : 0;
  const QPointF d = p - (a + t * ab);
  return std::hypot(d.x(), d.y());
}

}  // namespace

ViewCanvas::ViewCanvas(const PlotScene& scene, bool has_results, QWidget* parent)
    : QWidget(parent), scene_(scene) {
  setFocusPolicy(Qt::StrongFocus);
  setMinimumSize(320, 240);
  // Qt does not clear the background under this attribute, so PaintTo has to fill the whole widget
  // itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
  camera_.Set(ViewPreset::Axonometric);
  Reload(has_results);
}

void ViewCanvas::Reload(bool has_results) {
  has_results_ = has_results;
  const PlotScene& scene = scene_;
  displacement_.assign(scene.nodes.size(), Point3{});
  if (scene.deformed && scene.scale > 0) {
    for (std::size_t n = 0; n < scene.nodes.size(); ++n) {
      for (std::size_t k = 0; k < 3; ++k) {
        displacement_[n][k] = scene.nodes[n].moved[k] - scene.nodes[n].at[k];
      }
    }
  }
  // A positive share carries over to the new scene; a share of 0 becomes 1 when the scene is
  // deformed, and an undeformed scene forces 0.
  share_ = scene.deformed ? (share_ > 0 ? share_ : 1) : 0;
  // Project writes into these buffers by index, so they must match the scene's counts before the
  // next paint.
  screen_.resize(scene.nodes.size());
  lines_.resize(scene.members.size());
  moved_lines_.resize(scene.members.size());
  if (!has_results_) component_ = -1;
  BuildDiagram();
  update();
}

void ViewCanvas::SetPreset(ViewPreset preset) {
  camera_.Set(preset);
  update();
}

void ViewCanvas::Fit() {
  FitCamera(camera_, scene_, width(), height());
  fitted_ = true;
  update();
}

void ViewCanvas::SetDeformation(double share) {
  share_ = scene_.deformed ? std::max(share, 0.0) : 0;
  update();
}

void ViewCanvas::SetDiagram(int component) {
  component_ = has_results_ ? component : -1;
  BuildDiagram();
  update();
}

void ViewCanvas::SetNumbers(bool shown) {
  numbers_ = shown;
  update();
}

void ViewCanvas::Select(const ViewPick& pick) {
  selected_ = pick;
  update();
}

// Builds one closed outline per member, and a second for an envelope's smallest values, all on the
// undeformed frame. It has to run again when the component or the scene changes, but not when the
// camera does.
void ViewCanvas::BuildDiagram() {
  diagram_.clear();
  diagram_starts_.clear();
  if (component_ < 0) return;
  const auto c = static_cast<std::size_t>(component_);
  double largest = 0;
  for (const PlotMember& m : scene_.members) {
    largest = std::max({largest, std::fabs(m.at_i[c]), std::fabs(m.at_j[c])});
    if (m.has_low) largest = std::max({largest, std::fabs(m.low_i[c]), std::fabs(m.low_j[c])});
    for (const auto& st : m.stations) largest = std::max(largest, std::fabs(st.second[c]));
    for (const auto& st : m.low_stations) largest = std::max(largest, std::fabs(st.second[c]));
  }
  const double reach =
      std::min(kDiagramShare * scene_.size, kDiagramMemberShare * scene_.member_length);
  // One scale serves all members, so heights compare across the frame: a reach of 1.5 m and a
  // largest value of 30 give 0.05 m per unit, and a value of 12 stands 0.6 m off its member. When
  // all values are zero the outlines collapse onto the members.
  diagram_scale_ = largest > 0 ? reach / largest : 0;
  // As in the pictures: moments on the tension side, Qy and Mz in the x-y plane.
  const std::size_t axis = (component_ == kQy || component_ == kMz) ? 1 : 2;
  const double direction = component_ == kMz ? -1 : 1;
  diagram_.reserve(4 * scene_.members.size());
  diagram_starts_.clear();
  diagram_low_.clear();
  for (const PlotMember& m : scene_.members) {
    const Point3& a = scene_.nodes[static_cast<std::size_t>(m.i)].at;
    const Point3& b = scene_.nodes[static_cast<std::size_t>(m.j)].at;
    const double length = std::sqrt((b[0] - a[0]) * (b[0] - a[0]) + (b[1] - a[1]) * (b[1] - a[1]) +
                                    (b[2] - a[2]) * (b[2] - a[2]));
    // x is measured from end i, and the value is set off along one of the member's own axes. A
    // member without length keeps t at 0 instead of dividing by zero.
    const auto at = [&](double x, double v) {
      const double t = length > 0 ? x / length : 0, d = direction * v * diagram_scale_;
      return Point3{a[0] + t * (b[0] - a[0]) + m.axes[axis][0] * d,
                    a[1] + t * (b[1] - a[1]) + m.axes[axis][1] * d,
                    a[2] + t * (b[2] - a[2]) + m.axes[axis][2] * d};
    };
    // The outline from end i to end j and back along the values: a study's
    // stations where it has them, else the two ends.
    const auto outline = [&](const std::vector<std::pair<double, Six>>& stations, double at_i,
                             double at_j) {
      diagram_starts_.push_back(diagram_.size());
      diagram_.insert(diagram_.end(), {a, b});
      if (stations.size() >= 2) {
        // Stations are read backwards because the outline has just reached end j; they must be
        // stored from end i to end j, or the polygon crosses itself.
        for (auto st = stations.rbegin(); st != stations.rend(); ++st) {
          diagram_.push_back(at(st->first, st->second[c]));
        }
      } else {
        diagram_.insert(diagram_.end(), {at(length, at_j), at(0, at_i)});
      }
    };
    outline(m.stations, m.at_i[c], m.at_j[c]);
    diagram_low_.push_back(false);
    if (m.has_low) {
      // An envelope's smallest values beside its largest.
      outline(m.low_stations, m.low_i[c], m.low_j[c]);
      diagram_low_.push_back(true);
    }
  }
  // A closing entry lets the last outline end at diagram_starts_[k + 1] like the others: three
  // outlines of four points give 0, 4, 8, 12.
  diagram_starts_.push_back(diagram_.size());
  diagram_screen_.resize(diagram_.size());
}

Point3 ViewCanvas::Position(std::size_t node) const {
  const Point3& at = scene_.nodes[node].at;
  if (share_ <= 0) return at;
  const Point3& d = displacement_[node];
  return {at[0] + share_ * d[0], at[1] + share_ * d[1], at[2] + share_ * d[2]};
}

QPointF ViewCanvas::Map(const Point3& p) const {
  const Point3 r = camera_.Right(), u = camera_.Up();
  const Point3 d = {p[0] - camera_.centre[0], p[1] - camera_.centre[1], p[2] - camera_.centre[2]};
  // Screen y grows downwards, hence the minus on the up component.
  return {width() / 2.0 + camera_.pan_x + camera_.scale * Dot(d, r),
          height() / 2.0 + camera_.pan_y - camera_.scale * Dot(d, u)};
}

QPointF ViewCanvas::ScreenPoint(std::int32_t node) const {
  return Map(Position(static_cast<std::size_t>(node)));
}

// Every projection of one frame, into the kept buffers.
void ViewCanvas::Project() const {
  // The same mapping as Map, with the camera's axes worked out once instead of for each point. The
  // two must stay in step, or picks and highlights miss the drawn lines.
  const Point3 r = camera_.Right(), u = camera_.Up(), c = camera_.centre;
  const double s = camera_.scale, ox = width() / 2.0 + camera_.pan_x,
               oy = height() / 2.0 + camera_.pan_y;
  const auto map = [&](const Point3& p) {
    const double dx = p[0] - c[0], dy = p[1] - c[1], dz = p[2] - c[2];
    return QPointF(ox + s * (dx * r[0] + dy * r[1] + dz * r[2]),
                   oy - s * (dx * u[0] + dy * u[1] + dz * u[2]));
  };
  for (std::size_t n = 0; n < scene_.nodes.size(); ++n) screen_[n] = map(scene_.nodes[n].at);
  for (std::size_t k = 0; k < scene_.members.size(); ++k) {
    const PlotMember& m = scene_.members[k];
    lines_[k] =
        QLineF(screen_[static_cast<std::size_t>(m.i)], screen_[static_cast<std::size_t>(m.j)]);
  }
  if (share_ > 0) {
    for (std::size_t k = 0; k < scene_.members.size(); ++k) {
      const PlotMember& m = scene_.members[k];
      moved_lines_[k] = QLineF(map(Position(static_cast<std::size_t>(m.i))),
                               map(Position(static_cast<std::size_t>(m.j))));
    }
  }
  for (std::size_t k = 0; k < diagram_.size(); ++k) diagram_screen_[k] = map(diagram_[k]);
}

void ViewCanvas::PaintTo(QPainter& p, bool quick) const {
  Project();
  p.fillRect(QRectF(0, 0, width(), height()), Qt::white);
  p.setRenderHint(QPainter::Antialiasing, !quick || scene_.members.size() <= kSmoothMembers);
  if (!diagram_.empty()) {
    QColor fill = kDiagramColour;
    fill.setAlpha(90);
    p.setPen(QPen(kDiagramColour, 1));
    p.setBrush(fill);
    QPen dashed(kDiagramColour, 1);
    dashed.setStyle(Qt::DashLine);
    for (std::size_t k = 0; k + 1 < diagram_starts_.size(); ++k) {
      // Smallest values are dashed and unfilled, so the filled largest values under them still
      // show. Pen and brush go back afterwards for the next member's outline.
      if (diagram_low_[k]) {
        p.setPen(dashed);
        p.setBrush(Qt::NoBrush);
      }
      p.drawPolygon(diagram_screen_.data() + diagram_starts_[k],
                    static_cast<int>(diagram_starts_[k + 1] - diagram_starts_[k]));
      if (diagram_low_[k]) {
        p.setPen(QPen(kDiagramColour, 1));
        p.setBrush(fill);
      }
    }
    p.setBrush(Qt::NoBrush);
  }
  p.setPen(QPen(share_ > 0 ? QColor(0xa8, 0xa8, 0xa8) : kFrameColour, share_ > 0 ? 1 : 1.5));
  p.drawLines(lines_.data(), static_cast<int>(lines_.size()));
  if (share_ > 0) {
    p.setPen(QPen(kDeformedColour, 1.5));
    p.drawLines(moved_lines_.data(), static_cast<int>(moved_lines_.size()));
  }
  p.setPen(QPen(kSupportColour, 2));
  for (std::size_t n = 0; n < scene_.nodes.size(); ++n) {
    const auto& held = scene_.nodes[n].restrained;
    if (held[0] || held[1] || held[2] || held[3] || held[4] || held[5]) {
      p.drawRect(QRectF(screen_[n] - QPointF(3, 3), QSizeF(6, 6)));
    }
  }
  if (selected_.kind == ViewPick::Kind::Member) {
    const PlotMember& m = scene_.members[static_cast<std::size_t>(selected_.index)];
    p.setPen(QPen(kSelectedColour, 4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(ScreenPoint(m.i), ScreenPoint(m.j));
  } else if (selected_.kind == ViewPick::Kind::Node) {
    p.setPen(QPen(kSelectedColour, 2.5));
    p.drawEllipse(ScreenPoint(selected_.index), 6, 6);
  }
  if (numbers_) PaintNumbers(p);
  // The axis triad and the keys.
  const QPointF origin(34, height() - 34);
  QFont font(kPlotFont);
  font.setPixelSize(12);
  p.setFont(font);
  static const char* const kNames[3] = {"X", "Y", "Z"};
  for (std::size_t k = 0; k < 3; ++k) {
    Point3 unit{};
    unit[k] = 1;
    // Each axis is its unit vector projected at 24 pixels, so it shortens as it turns towards the
    // viewer; in the plan view Z shrinks to a point.
    const QPointF d(24 * Dot(unit, camera_.Right()), -24 * Dot(unit, camera_.Up()));
    p.setPen(QPen(Qt::black, 1.5));
    p.drawLine(origin, origin + d);
    p.drawText(origin + d * 1.3 + QPointF(-4, 4), kNames[k]);
  }
  p.setPen(QColor(0x50, 0x50, 0x50));
  p.drawText(QPointF(10, 18),
             "drag: turn   right button: move   wheel: zoom   P plan  F x-z  S y-z  I axonometric"
             "  Home: fit  N: numbers");
}

// Node numbers beside the nodes, [member numbers] at the middles, where the
// picture has room for them (a label that would cover another is left out).
void ViewCanvas::PaintNumbers(QPainter& p) const {
  QFont font(kPlotFont);
  font.setPixelSize(11);
  p.setFont(font);
  const QFontMetricsF metrics(font);
  LabelPlacer labels(QRectF(0, 0, width(), height()));
  const auto label = [&](const QString& text, const QPointF& at, const QColor& colour) {
    const QSizeF size(metrics.horizontalAdvance(text) + 2, metrics.height());
    const QRectF spot = labels.Place(SpotsAround(at, size, 2), true);
    if (spot.isEmpty()) return;
    p.setPen(colour);
    p.drawText(spot, Qt::AlignCenter, text);
  };
  // Nodes ask for room first, so member numbers give way to them where both do not fit.
  for (std::size_t n = 0; n < scene_.nodes.size(); ++n) {
    label(QString::number(scene_.nodes[n].number), ScreenPoint(static_cast<std::int32_t>(n)),
          QColor(0x30, 0x30, 0x30));
  }
  for (const PlotMember& m : scene_.members) {
    label("[" + QString::number(m.number) + "]", (ScreenPoint(m.i) + ScreenPoint(m.j)) / 2,
          QColor(0x80, 0x00, 0x80));
  }
}

void ViewCanvas::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // A held button marks a drag in progress, which large frames draw without smooth lines; the
  // update on release then draws them smooth.
  PaintTo(p, button_ != Qt::NoButton);
}

void ViewCanvas::resizeEvent(QResizeEvent*) {
  // Fits once, at the first size Qt gives; later resizes keep the user's scale, and Map keeps the
  // view centred.
  if (!fitted_) Fit();
}

// Nodes are tried first and win over members even when a member lies nearer: a click 6 pixels from
// a node and right on a member picks the node. Distances are taken to ScreenPoint, thus to the
// deformed shape when one is shown. On equal distances the later index wins, and a miss leaves
// kind None.
ViewPick ViewCanvas::PickAt(const QPointF& at) const {
  ViewPick best;
  double nearest = kNodeReach;
  for (std::size_t n = 0; n < scene_.nodes.size(); ++n) {
    if (!scene_.nodes[n].shown) continue;
    const QPointF d = ScreenPoint(static_cast<std::int32_t>(n)) - at;
    const double distance = std::hypot(d.x(), d.y());
    if (distance <= nearest) {
      nearest = distance;
      best = {ViewPick::Kind::Node, static_cast<std::int32_t>(n)};
    }
  }
  if (best.kind != ViewPick::Kind::None) return best;
  nearest = kMemberReach;
  for (std::size_t k = 0; k < scene_.members.size(); ++k) {
    const PlotMember& m = scene_.members[k];
    const double distance = SegmentDistance(at, ScreenPoint(m.i), ScreenPoint(m.j));
    if (distance <= nearest) {
      nearest = distance;
      best = {ViewPick::Kind::Member, static_cast<std::int32_t>(k)};
    }
  }
  return best;
}

void ViewCanvas::mousePressEvent(QMouseEvent* event) {
  press_ = last_ = event->position();
  button_ = event->button();
  dragged_ = false;
}

void ViewCanvas::mouseMoveEvent(QMouseEvent* event) {
  if (button_ == Qt::NoButton) return;
  const QPointF at = event->position(), d = at - last_;
  last_ = at;
  // Small hand movement still counts as a click: (2, 1) adds up to 3, while (2, 2) is a drag. Once
  // set, the flag stays until the next press, even if the mouse comes back.
  if ((at - press_).manhattanLength() > 3) dragged_ = true;
  if (button_ == Qt::LeftButton) {
    camera_.Turn(d.x(), d.y());
  } else if (button_ == Qt::RightButton) {
    camera_.pan_x += d.x();
    camera_.pan_y += d.y();
  }
  update();
}

void ViewCanvas::mouseReleaseEvent(QMouseEvent* event) {
  // Must be worked out before button_ is cleared. A click on empty space gives a pick of kind
  // None, which clears the selection and is passed to the listener too.
  const bool click = button_ == Qt::LeftButton && !dragged_;
  button_ = Qt::NoButton;
  if (click) {
    const ViewPick pick = PickAt(event->position());
    Select(pick);
    if (on_pick_) on_pick_(pick);
  }
  update();
}

void ViewCanvas::wheelEvent(QWheelEvent* event) {
  // One usual wheel notch is 120 units and gives a factor of 1.2; a notch back gives 1 / 1.2, so
  // the two cancel.
  const double factor = std::pow(1.2, event->angleDelta().y() / 120.0);
  // The point under the cursor stays where it is.
  const QPointF at = event->position();
  // Taken with the pan from before the change. At width 800, no pan and the cursor at x = 500, a
  // factor of 1.2 gives a pan of 500 - 400 - 120 = -20, and the point that was 100 right of the
  // middle lands at 380 + 120 = 500 again.
  const double cx = width() / 2.0 + camera_.pan_x, cy = height() / 2.0 + camera_.pan_y;
  camera_.scale *= factor;
  camera_.pan_x = at.x() - width() / 2.0 - (at.x() - cx) * factor;
  camera_.pan_y = at.y() - height() / 2.0 - (at.y() - cy) * factor;
  update();
}

void ViewCanvas::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_P:
      SetPreset(ViewPreset::Plan);
      break;
    case Qt::Key_F:
      SetPreset(ViewPreset::FrontXZ);
      break;
    case Qt::Key_S:
      SetPreset(ViewPreset::SideYZ);
      break;
    case Qt::Key_I:
      SetPreset(ViewPreset::Axonometric);
      break;
    case Qt::Key_Home:
      Fit();
      break;
    case Qt::Key_N:
      SetNumbers(!numbers_);
      break;
    default:
      // Unused keys go on to the base class, so the parent can still get them.
      QWidget::keyPressEvent(event);
  }
}

bool ViewCanvas::Save(const std::string& path) const {
  std::string extension = std::filesystem::path(path).extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
  if (extension == ".svg") {
    QSvgGenerator svg;
    svg.setFileName(QString::fromStdString(path));
    svg.setSize(size());
    svg.setViewBox(QRect(QPoint(0, 0), size()));
    svg.setTitle(QString::fromStdString(scene_.title));
    QPainter p;
    if (!p.begin(&svg)) return false;
    PaintTo(p, false);
    return p.end();
  }
  if (extension != ".png") return false;
  QImage image(size(), QImage::Format_ARGB32_Premultiplied);
  {
    // The inner scope ends the painter before the image is saved. The image's pixels start out
    // undefined, and the white fill in PaintTo covers them.
    QPainter p(&image);
    PaintTo(p, false);
  }
  return image.save(QString::fromStdString(path), "PNG");
}

}  // namespace tool
