/*
 * Draws the sheet of one member: a title line and six panels, one for each internal force, plotted
 * over the member's length from end i to end j. RenderMemberSheet looks the member up, checks the
 * page size and passes a paint function to RenderPainting, which runs it on the chosen format.
 * PaintMemberSheet lays out the grid, and PaintPanel scales and draws one force. Each panel has a
 * scale of its own, so heights cannot be compared between panels.
 */
#include "spframe_tool/plot_member_sheet.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QImage>
#include <QPainterPath>
#include <QPdfWriter>
#include <QSvgGenerator>
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "spframe_tool/plot_labels.h"
#include "spframe_tool/tool_error.h"

namespace tool {
namespace {

struct Panel {
  // The index of the force in at_i, at_j and the values of each station.
  int component;
  const char* name;
  const char* unit;
};

// In pairs by plane: the axial force and torsion; the x-z plane; the x-y plane.
constexpr Panel kPanels[6] = {
    {kN, "N axial force (tension +)", "t"}, {kMt, "Mt torsion", "t m"},
    {kQz, "Qz shear (x-z plane)", "t"},     {kMy, "My bending moment (x-z plane)", "t m"},
    {kQy, "Qy shear (x-y plane)", "t"},     {kMz, "Mz bending moment (x-y plane)", "t m"},
};

QFont SheetFont(int pixels) {
  QFont font(kPlotFont);
  font.setPixelSize(pixels);
  return font;
}

// The straight distance between the two nodes in their undeformed places; m.i and m.j are indices
// into scene.nodes, not node numbers.
double Length(const PlotScene& scene, const PlotMember& m) {
  const Point3& a = scene.nodes[static_cast<std::size_t>(m.i)].at;
  const Point3& b = scene.nodes[static_cast<std::size_t>(m.j)].at;
  return std::sqrt((b[0] - a[0]) * (b[0] - a[0]) + (b[1] - a[1]) * (b[1] - a[1]) +
                   (b[2] - a[2]) * (b[2] - a[2]));
}

void PaintPanel(QPainter& p, const Panel& panel, const PlotMember& member, double length,
                const QRectF& area) {
  const auto c = static_cast<std::size_t>(panel.component);
  // The values along the member: the study's stations, or the two ends.
  std::vector<std::pair<double, double>> values;
  for (const auto& s : member.stations) values.emplace_back(s.first, s.second[c]);
  // Fewer than two stations make no line, so the end values stand in and the force is drawn
  // straight between them.
  if (values.size() < 2) values = {{0, member.at_i[c]}, {length, member.at_j[c]}};
  const double at_i = values.front().second, at_j = values.back().second;
  p.setPen(QPen(QColor(0xb0, 0xb0, 0xb0), 1));
  p.setBrush(Qt::NoBrush);
  p.drawRect(area);
  p.setFont(SheetFont(12));
  p.setPen(Qt::black);
  p.drawText(area.adjusted(6, 4, -6, 0), Qt::AlignLeft | Qt::AlignTop,
             QString::fromStdString(std::string(panel.name) + " [" + panel.unit + "]"));
  // The side margins hold the values at the ends, the top one the panel's name, and the bottom one
  // the letters i and j and the note on the zero.
  const QRectF plot = area.adjusted(50, 30, -50, -26);
  double largest = 0;
  for (const auto& v : values) largest = std::max(largest, std::fabs(v.second));
  const double half = plot.height() / 2;
  // Pixels per unit of force. The largest value reaches the edge of the plot: with a half height
  // of 22 pixels and a largest value of 5, one unit is 4.4 pixels. When the force is zero
  // throughout, the scale is 0 and the diagram lies flat on the base line.
  const double per = largest > 0 ? half / largest : 0;
  const double base = plot.center().y();
  const QPointF a(plot.left(), base), b(plot.right(), base);
  const auto point = [&](const std::pair<double, double>& v) {
    // Positive values go up, so they are taken from the base because pixel y grows downwards. A
    // member without length puts its points at the left end instead of dividing by zero.
    return QPointF(plot.left() + (length > 0 ? v.first / length : 0) * plot.width(),
                   base - v.second * per);
  };
  const QPointF ta = point(values.front()), tb = point(values.back());
  QColor stroke =
      panel.component == kN ? (at_j >= 0 ? kTensionColour : kCompressionColour) : kDiagramColour;
  QColor fill = stroke;
  fill.setAlpha(90);
  // The outline runs along the base from i to j and back over the values from j to i, hence the
  // reverse loop; closing it leads back to the start.
  QPainterPath path(a);
  path.lineTo(b);
  for (auto v = values.rbegin(); v != values.rend(); ++v) path.lineTo(point(*v));
  path.closeSubpath();
  p.setPen(QPen(stroke, 1.2));
  p.setBrush(fill);
  p.drawPath(path);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(kFrameColour, 2.5));
  p.drawLine(a, b);
  p.setFont(SheetFont(12));
  p.setPen(Qt::black);
  const QFontMetricsF metrics(p.font());
  const auto value = [&](double v, const QPointF& at, bool left) {
    const QString text = QString::fromStdString(FormatValue(v));
    const double w = metrics.horizontalAdvance(text);
    // The text stands above the point of a positive value and below that of a negative one,
    // outside the filled shape.
    const double y = at.y() + (v >= 0 ? -4 : metrics.ascent() + 2);
    p.drawText(QPointF(left ? at.x() - w - 4 : at.x() + 4, y), text);
  };
  value(at_i, ta, true);
  value(at_j, tb, false);
  // The largest between the ends, when a member load puts it there.
  const auto inside = std::max_element(
      values.begin(), values.end(),
      [](const auto& x, const auto& y) { return std::fabs(x.second) < std::fabs(y.second); });
  // The small margin keeps a value that differs from an end's by rounding alone from being written
  // a second time.
  if (std::fabs(inside->second) > std::max(std::fabs(at_i), std::fabs(at_j)) * (1 + 1e-9)) {
    const QPointF at = point(*inside);
    p.drawText(at + QPointF(-12, inside->second >= 0 ? -4 : metrics.ascent() + 2),
               QString::fromStdString(FormatValue(inside->second) +
                                      " at x = " + FormatValue(inside->first) + " m"));
  }
  // With two values the force is a straight line, and opposite signs mean exactly one zero and a
  // divisor that is not zero. With 3 at i and -1 at j, x = 3 / 4, so on a 4 m member the note says
  // "0 at x = 3 m".
  if (values.size() == 2 && at_i * at_j < 0) {
    const double x = at_i / (at_i - at_j);
    const QPointF zero(plot.left() + x * plot.width(), base);
    p.drawText(zero + QPointF(-20, half + 16),
               QString::fromStdString("0 at x = " + FormatValue(x * length) + " m"));
  }
  p.setPen(QColor(0x60, 0x60, 0x60));
  p.drawText(QPointF(plot.left() - 4, area.bottom() - 6), "i");
  p.drawText(QPointF(plot.right() - 4, area.bottom() - 6), "j");
}

}  // namespace

// Searches by the member's number, not by its place in the list, since a part of the model may
// show only some members. The reference points into `scene` and lives no longer than it.
const PlotMember& SceneMember(const PlotScene& scene, std::int32_t member) {
  for (const PlotMember& m : scene.members) {
    if (m.number == member) return m;
  }
  throw InputError("the model has no member " + std::to_string(member));
}

void PaintMemberSheet(QPainter& p, const PlotScene& scene, const PlotMember& member,
                      const QRectF& area) {
  const double length = Length(scene, member);
  // From 560 pixels on, the panels stand in two columns, which puts the pairs of kPanels side by
  // side; a narrower area stacks all six.
  const bool two = area.width() >= 560;
  const int columns = two ? 2 : 1, rows = two ? 3 : 6;
  const double w = area.width() / columns, h = area.height() / rows;
  for (int k = 0; k < 6; ++k) {
    const int c = k % columns, r = k / columns;
    // Four pixels on each side of a panel leave a gap of eight between neighbours.
    const QRectF panel(area.left() + c * w + 4, area.top() + r * h + 4, w - 8, h - 8);
    PaintPanel(p, kPanels[k], member, length, panel);
  }
}

QByteArray RenderMemberSheet(const PlotScene& scene, std::int32_t number,
                             const PlotPicture& picture) {
  // Comes first because the fonts measured and drawn below need a running QGuiApplication.
  EnsurePaintingApplication();
  const PlotMember& member = SceneMember(scene, number);
  // The least height is 6 * 90 / 2 + 60 = 330 pixels for a page at least 560 wide, and 600 for a
  // narrower one.
  if (picture.width < 320 || picture.height < 6 * 90 / (picture.width >= 560 ? 2 : 1) + 60) {
    throw UsageError("a page of " + std::to_string(picture.width) + "x" +
                     std::to_string(picture.height) +
                     " pixels is too small for a member's six panels: give --size 600x400 or more");
  }
  const auto paint = [&](QPainter& p) {
    p.setRenderHint(QPainter::Antialiasing);
    // The page has to be filled, because a fresh QImage holds undefined pixels.
    p.fillRect(QRectF(0, 0, picture.width, picture.height), Qt::white);
    p.setFont(SheetFont(15));
    p.setPen(Qt::black);
    const PlotNode& a = scene.nodes[static_cast<std::size_t>(member.i)];
    const PlotNode& b = scene.nodes[static_cast<std::size_t>(member.j)];
    const std::string title = scene.title + ": member " + std::to_string(number) + ", node " +
                              std::to_string(a.number) + " (i) to node " +
                              std::to_string(b.number) + " (j), length " +
                              FormatValue(Length(scene, member)) + " m";
    p.drawText(QRectF(12, 8, picture.width - 24, 24), Qt::AlignLeft | Qt::AlignVCenter,
               QString::fromStdString(title));
    PaintMemberSheet(p, scene, member, QRectF(8, 40, picture.width - 16, picture.height - 48));
  };
  PictureFileLabels labels;
  labels.svg_title = scene.title;
  return RenderPainting(picture, labels, paint);
}

}  // namespace tool
