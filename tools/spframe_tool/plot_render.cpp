#include "spframe_tool/plot_render.h"

#include <QBuffer>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QSvgGenerator>
#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>

#include "common/leak_suppressions.h"

namespace tool {
namespace {

constexpr double kCos30 = 0.86602540378443865;

// Qt's PNG quality: 70 asks zlib for a lighter compression than its default,
// which took a fifth of the time of a 2,730-node picture; the file grows a little.
constexpr int kPngQuality = 70;

const char* ViewName(PlotView view) {
  switch (view) {
    case PlotView::Iso:
      return "axonometric";
    case PlotView::XY:
      return "plan (x-y)";
    case PlotView::XZ:
      return "elevation (x-z)";
    case PlotView::YZ:
      return "elevation (y-z)";
    case PlotView::All:
      break;
  }
  return "";
}

std::string Figure(const char* pattern, double value) {
  char text[64];
  std::snprintf(text, sizeof text, pattern, value);
  return text;
}

// Structure points to pixels in one area: the projected bounds fitted with a
// margin, one scale for both directions, y turned downwards.
class ViewMap {
 public:
  ViewMap(const PlotScene& scene, PlotView view, const QRectF& area) : view_(view) {
    double low[2] = {1e300, 1e300}, high[2] = {-1e300, -1e300};
    const auto take = [&](const Point3& p) {
      const auto q = Project(view, p);
      for (int k = 0; k < 2; ++k) {
        low[k] = std::min(low[k], q[static_cast<std::size_t>(k)]);
        high[k] = std::max(high[k], q[static_cast<std::size_t>(k)]);
      }
    };
    for (const PlotNode& n : scene.nodes) {
      take(n.at);
      if (scene.deformed) take(n.moved);
    }
    for (const PlotMember& m : scene.members) {
      for (const Point3& p : m.diagram) take(p);
    }
    if (scene.nodes.empty()) low[0] = low[1] = high[0] = high[1] = 0;
    // Room for the load arrows and the support marks around the frame.
    const double pad = (kArrowShare + 0.04) * scene.size;
    for (int k = 0; k < 2; ++k) {
      low[k] -= pad;
      high[k] += pad;
    }
    const double w = std::max(high[0] - low[0], 1e-9), h = std::max(high[1] - low[1], 1e-9);
    scale_ = std::min(area.width() / w, area.height() / h);
    ox_ = area.center().x() - scale_ * (low[0] + high[0]) / 2;
    oy_ = area.center().y() + scale_ * (low[1] + high[1]) / 2;
  }

  QPointF operator()(const Point3& p) const {
    const auto q = Project(view_, p);
    return {ox_ + scale_ * q[0], oy_ - scale_ * q[1]};
  }
  double Pixels(double metres) const { return metres * scale_; }

 private:
  PlotView view_;
  double scale_ = 1, ox_ = 0, oy_ = 0;
};

QPen Pen(const QColor& colour, double width) {
  QPen pen(colour, width);
  pen.setCapStyle(Qt::RoundCap);
  pen.setJoinStyle(Qt::RoundJoin);
  return pen;
}

// One path per member and layer.
void PaintMembers(QPainter& p, const PlotScene& scene, const ViewMap& map, bool moved,
                  const QColor& colour, double width) {
  p.setPen(Pen(colour, width));
  p.setBrush(Qt::NoBrush);
  for (const PlotMember& m : scene.members) {
    const PlotNode& a = scene.nodes[static_cast<std::size_t>(m.i)];
    const PlotNode& b = scene.nodes[static_cast<std::size_t>(m.j)];
    QPainterPath path(map(moved ? a.moved : a.at));
    path.lineTo(map(moved ? b.moved : b.at));
    p.drawPath(path);
  }
}

void PaintDiagrams(QPainter& p, const PlotScene& scene, const ViewMap& map) {
  QColor fill = kDiagramColour;
  fill.setAlpha(90);
  p.setPen(Pen(kDiagramColour, 1));
  p.setBrush(fill);
  for (const PlotMember& m : scene.members) {
    if (m.diagram.size() != 4) continue;
    QPainterPath path(map(m.diagram[0]));
    for (std::size_t k = 1; k < 4; ++k) path.lineTo(map(m.diagram[k]));
    path.closeSubpath();
    p.drawPath(path);
  }
}

// An arrow of `length` pixels ending at `tip` (pointing to it), from `direction`;
// a moment gets two heads.
void PaintArrow(QPainter& p, const QPointF& tip, const QPointF& direction, bool twice) {
  const double length = std::hypot(direction.x(), direction.y());
  if (length < 1) return;
  const QPointF unit = direction / length;
  const QPointF normal(-unit.y(), unit.x());
  const QPointF tail = tip - direction;
  p.drawLine(tail, tip);
  for (int head = 0; head < (twice ? 2 : 1); ++head) {
    const QPointF at = tip - unit * (7.0 * head);
    const QPointF points[3] = {at, at - unit * 9 + normal * 4, at - unit * 9 - normal * 4};
    p.drawPolygon(points, 3);
  }
}

void PaintLoads(QPainter& p, const PlotScene& scene, PlotView view, const ViewMap& map) {
  p.setPen(Pen(kLoadColour, 1.6));
  p.setBrush(kLoadColour);
  for (const PlotNode& n : scene.nodes) {
    const QPointF at = map(n.at);
    const auto arrow = [&](const Point3& v, double scale, bool twice) {
      const Point3 end = {n.at[0] - v[0] * scale, n.at[1] - v[1] * scale, n.at[2] - v[2] * scale};
      PaintArrow(p, at, at - map(end), twice);
    };
    if (scene.force_scale > 0) arrow(n.force, scene.force_scale, false);
    if (scene.moment_scale > 0) arrow(n.moment, scene.moment_scale, true);
  }
  (void)view;
}

// A short stroke along each restrained translation, a square for restrained
// rotations (filled when all three are).
void PaintSupports(QPainter& p, const PlotScene& scene, const ViewMap& map) {
  p.setPen(Pen(kSupportColour, 2.5));
  for (const PlotNode& n : scene.nodes) {
    const QPointF at = map(n.at);
    for (std::size_t k = 0; k < 3; ++k) {
      if (!n.restrained[k]) continue;
      Point3 end = n.at;
      end[k] -= 0.04 * scene.size;
      const QPointF to = map(end);
      if (std::hypot(to.x() - at.x(), to.y() - at.y()) < 2) continue;  // seen end-on
      p.drawLine(at, to);
    }
    const int rotations = n.restrained[3] + n.restrained[4] + n.restrained[5];
    if (rotations == 0) continue;
    p.setBrush(rotations == 3 ? QBrush(kSupportColour) : QBrush(Qt::NoBrush));
    p.drawRect(QRectF(at - QPointF(5, 5), QSizeF(10, 10)));
  }
  p.setBrush(Qt::NoBrush);
}

void PaintNumbers(QPainter& p, const PlotScene& scene, const ViewMap& map) {
  QFont font(kPlotFont);
  font.setPixelSize(12);
  p.setFont(font);
  if (scene.options.node_numbers) {
    p.setPen(Qt::black);
    for (const PlotNode& n : scene.nodes) {
      p.drawText(map(n.at) + QPointF(5, -5), QString::number(n.number));
    }
  }
  if (scene.options.member_numbers) {
    p.setPen(QColor(0x80, 0x00, 0x80));
    for (const PlotMember& m : scene.members) {
      const QPointF a = map(scene.nodes[static_cast<std::size_t>(m.i)].at);
      const QPointF b = map(scene.nodes[static_cast<std::size_t>(m.j)].at);
      p.drawText((a + b) / 2 + QPointF(3, 12), "[" + QString::number(m.number) + "]");
    }
  }
}

void PaintView(QPainter& p, const PlotScene& scene, PlotView view, const QRectF& area,
               bool caption) {
  const ViewMap map(scene, view, area.adjusted(10, caption ? 28 : 10, -10, -10));
  if (caption) {
    QFont font(kPlotFont);
    font.setPixelSize(14);
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(area.topLeft() + QPointF(10, 20), ViewName(view));
  }
  if (scene.diagram != Diagram::None) PaintDiagrams(p, scene, map);
  PaintMembers(p, scene, map, false, kFrameColour, scene.deformed ? 1.2 : 2.0);
  if (scene.deformed) PaintMembers(p, scene, map, true, kDeformedColour, 2.0);
  PaintSupports(p, scene, map);
  PaintLoads(p, scene, view, map);
  PaintNumbers(p, scene, map);
}

const char* DiagramName(Diagram d) {
  switch (d) {
    case Diagram::MomentY:
      return "bending moment My (t m), drawn along member axis z";
    case Diagram::MomentZ:
      return "bending moment Mz (t m), drawn along member axis y";
    case Diagram::Axial:
      return "axial force N (t, tension positive), drawn along member axis z";
    case Diagram::None:
      break;
  }
  return "";
}

// The legend: a swatch and a line of text for each layer shown.
void PaintLegend(QPainter& p, const PlotScene& scene, const QPointF& at) {
  QFont font(kPlotFont);
  font.setPixelSize(14);
  p.setFont(font);
  double y = at.y();
  const auto entry = [&](const QColor& colour, const std::string& text) {
    p.fillRect(QRectF(at.x(), y - 9, 22, 8), colour);
    p.setPen(Qt::black);
    p.drawText(QPointF(at.x() + 30, y), QString::fromStdString(text));
    y += 20;
  };
  p.setPen(Qt::black);
  p.drawText(QPointF(at.x(), y), QString::fromStdString(scene.title));
  y += 22;
  entry(kFrameColour, "frame");
  if (scene.deformed) {
    entry(kDeformedColour, "deformed shape, scale " + Figure("%g", scene.scale) +
                               " (largest translation " +
                               Figure("%.4g", scene.largest_translation) + " cm, node " +
                               std::to_string(scene.largest_translation_node) + ")");
  }
  if (scene.diagram != Diagram::None) {
    entry(kDiagramColour, std::string(DiagramName(scene.diagram)) + ", largest " +
                              Figure("%.4g", scene.largest_diagram) + " (member " +
                              std::to_string(scene.largest_diagram_member) + ")");
  }
  entry(kLoadColour, "nodal loads (single head: force, double: moment)");
  entry(kSupportColour, "supports: restrained translations, square for rotations");
}

void Paint(QPainter& p, const PlotScene& scene, const PlotPicture& picture) {
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF whole(0, 0, picture.width, picture.height);
  p.fillRect(whole, Qt::white);
  const double legend = 130;
  const QRectF body = whole.adjusted(0, legend, 0, 0);
  if (picture.view == PlotView::All) {
    const double w = body.width() / 2, h = body.height() / 2;
    const PlotView views[4] = {PlotView::Iso, PlotView::XY, PlotView::XZ, PlotView::YZ};
    for (int k = 0; k < 4; ++k) {
      PaintView(p, scene, views[k],
                QRectF(body.left() + w * (k % 2), body.top() + h * (k / 2), w, h), true);
    }
  } else {
    PaintView(p, scene, picture.view, body, true);
  }
  PaintLegend(p, scene, QPointF(16, 28));
}

// Qt's own notes (no runtime folder, font cache) are not the tool's messages;
// only its failures reach stderr.
void QuietQtMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type == QtCriticalMsg || type == QtFatalMsg) {
    std::fprintf(stderr, "spframe-tool: Qt: %s\n", message.toLocal8Bit().constData());
  }
}

}  // namespace

std::array<double, 2> Project(PlotView view, const Point3& p) {
  switch (view) {
    case PlotView::XY:
      return {p[0], p[1]};
    case PlotView::XZ:
      return {p[0], p[2]};
    case PlotView::YZ:
      return {p[1], p[2]};
    case PlotView::Iso:
    case PlotView::All:
      break;
  }
  return {(p[0] + p[1]) * kCos30, p[2] + (p[1] - p[0]) / 2};
}

void EnsurePaintingApplication() {
  if (QGuiApplication::instance() != nullptr) return;
  qInstallMessageHandler(QuietQtMessages);
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
  // Qt takes the locale from the environment; numbers here are written with a
  // full stop whatever the user's locale, so it is put back.
  const std::string locale = std::setlocale(LC_ALL, nullptr);
  static int argc = 1;
  static char name[] = "spframe-tool";
  static char* argv[] = {name, nullptr};
  static QGuiApplication* application = new QGuiApplication(argc, argv);
  (void)application;
  std::setlocale(LC_ALL, locale.c_str());
}

QByteArray RenderScene(const PlotScene& scene, const PlotPicture& picture) {
  EnsurePaintingApplication();
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  switch (picture.format) {
    case PlotFormat::Png: {
      QImage image(picture.width, picture.height, QImage::Format_ARGB32_Premultiplied);
      {
        QPainter painter(&image);
        Paint(painter, scene, picture);
      }
      image.save(&buffer, "PNG", kPngQuality);
      break;
    }
    case PlotFormat::Svg: {
      QSvgGenerator svg;
      svg.setOutputDevice(&buffer);
      svg.setSize(QSize(picture.width, picture.height));
      svg.setViewBox(QRect(0, 0, picture.width, picture.height));
      svg.setTitle(QString::fromStdString(scene.title));
      svg.setDescription("spframe-tool plot");
      QPainter painter(&svg);
      Paint(painter, scene, picture);
      break;
    }
    case PlotFormat::Pdf: {
      QPdfWriter pdf(&buffer);
      pdf.setResolution(96);
      pdf.setPageSize(QPageSize(QSizeF(picture.width * 25.4 / 96, picture.height * 25.4 / 96),
                                QPageSize::Millimeter));
      pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
      pdf.setTitle(QString::fromStdString(scene.title));
      pdf.setCreator("spframe-tool");
      QPainter painter(&pdf);
      Paint(painter, scene, picture);
      break;
    }
  }
  return bytes;
}

}  // namespace tool
