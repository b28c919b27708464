/*
 * Paints a PlotScene as a picture and encodes it as PNG, SVG or PDF. RenderScene makes sure a Qt
 * application exists, then RenderPainting opens the device for the format and calls back into
 * Paint. Paint measures the legend, gives the rest of the page to one view or to four, and runs a
 * ViewPainter for each. A ViewPainter maps structure points to pixels through its ViewMap and
 * places its texts through its own LabelPlacer, so the order in which its layers are drawn also
 * decides which labels get the free room.
 */
#include "spframe_tool/plot_render.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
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
#include "spframe_tool/member_axes.h"
#include "spframe_tool/number_text.h"
#include "spframe_tool/plot_labels.h"
#include "spframe_tool/tool_error.h"

namespace tool {
namespace {

// The cosine of 30 degrees, by which Project shortens x and y in the axonometric view.
constexpr double kCos30 = 0.86602540378443865;

// Qt's PNG quality: 70 asks zlib for a lighter compression than its default,
// which took a fifth of the time of a 2,730-node picture; the file grows a little.
constexpr int kPngQuality = 70;

// Pixels kept below the frame in each view for the axis triad.
constexpr double kTriad = 44;
// Up to this many loaded nodes, load labels may cover frame lines; see Loads.
constexpr std::size_t kFreelyLabelledLoads = 40;  // pixels below a view kept for the axis triad
const QColor kNodeNumberColour{0x30, 0x30, 0x30};
const QColor kMemberNumberColour{0x80, 0x00, 0x80};

// All has no name of its own: Paint splits it into the four single views before any caption is
// drawn.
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

QFont Font(double pixels) {
  QFont font(kPlotFont);
  font.setPixelSize(static_cast<int>(pixels));
  return font;
}

// Structure points to pixels in one area: the projected bounds fitted with a
// margin, one scale for both directions, y turned downwards.
class ViewMap {
 public:
  // Collects the bounds of the projected nodes, widens them by a margin and derives one scale and
  // two offsets. The scale is the smaller of the two that would fit, so the frame keeps its
  // proportions: a 10 m by 10 m projection in 400 by 300 pixels gets 30 pixels per metre.
  ViewMap(const PlotScene& scene, PlotView view, const QRectF& area) : view_(view) {
    // Starts inside out, so that the first point taken sets both limits.
    double low[2] = {1e300, 1e300}, high[2] = {-1e300, -1e300};
    const auto take = [&](const Point3& p) {
      const auto q = Project(view, p);
      for (int k = 0; k < 2; ++k) {
        low[k] = std::min(low[k], q[static_cast<std::size_t>(k)]);
        high[k] = std::max(high[k], q[static_cast<std::size_t>(k)]);
      }
    };
    bool any = false;
    for (const PlotNode& n : scene.nodes) {
      if (!n.shown) continue;
      any = true;
      take(n.at);
      // The displaced places count as well, or a strongly scaled deformed shape would run out of
      // the view.
      if (scene.deformed) take(n.moved);
    }
    // Without a shown node the limits would still be inside out and give a meaningless scale.
    if (!any) low[0] = low[1] = high[0] = high[1] = 0;
    // Room for the load arrows, the support marks and the diagrams around the frame.
    const double diagram = scene.diagram_scale * std::fabs(scene.largest_diagram);
    const bool arrows = scene.force_scale > 0 || scene.moment_scale > 0;
    // The margin is in metres because it is added before the scale is known: a share of the
    // frame's size, larger when there are load arrows, plus the height of the largest diagram as
    // drawn.
    const double pad = (arrows ? kArrowShare + 0.04 : 0.05) * scene.size + diagram;
    for (int k = 0; k < 2; ++k) {
      low[k] -= pad;
      high[k] += pad;
    }
    // Keeps the divisions below from dividing by zero when the projection has no extent in one
    // direction.
    const double w = std::max(high[0] - low[0], 1e-9), h = std::max(high[1] - low[1], 1e-9);
    scale_ = std::min(area.width() / w, area.height() / h);
    // The offsets put the middle of the bounds at the middle of the area. The vertical one adds
    // where the other subtracts, because operator() turns y round: the middle value q gives oy_ -
    // scale_ * q, the centre again.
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

// A bar without force (below 0.5 kg) keeps the frame's colour.
QColor BarColour(double axial) {
  if (std::fabs(axial) < 5e-4) return kFrameColour;
  return axial > 0 ? kTensionColour : kCompressionColour;
}

// Members are drawn as separate paths, so round ends close the notches where they meet at a node.
QPen Pen(const QColor& colour, double width) {
  QPen pen(colour, width);
  pen.setCapStyle(Qt::RoundCap);
  pen.setJoinStyle(Qt::RoundJoin);
  return pen;
}

// What one view paints, with the labels it places.
class ViewPainter {
 public:
  // The map gets less than the whole area: 28 pixels above for the caption, and kTriad plus 10
  // below. The label placer gets all of it, so labels may use those margins where nothing is
  // blocked.
  ViewPainter(QPainter& p, const PlotScene& scene, PlotView view, const QRectF& area)
      : p_(p),
        scene_(scene),
        view_(view),
        area_(area),
        map_(scene, view, area.adjusted(10, 28, -10, -10 - kTriad)),
        labels_(area),
        label_font_(Font(11)) {}

  // Draws the layers from back to front. The caption and the member lines are registered first, so
  // that labels can avoid them. Load texts are then placed before the diagram values, and those
  // before the node and member numbers, so when room runs out the numbers are the first to go.
  void Paint() {
    p_.save();
    p_.setClipRect(area_);
    Caption();
    for (const PlotMember& m : scene_.members) {
      // Labels keep clear of the undeformed members; the deformed shape is not registered and may
      // be covered.
      labels_.AddSegment(map_(Node(m.i).at), map_(Node(m.j).at));
    }
    const bool bars = scene_.diagram == Diagram::Axial;
    // Filled diagrams go beneath the members so that the frame stays readable. Axial bars are
    // drawn over the members, since they replace the plain line with a thicker one.
    if (scene_.diagram != Diagram::None && !bars) Diagrams();
    // The undeformed frame is thinner when the deformed shape is drawn too, so that the latter
    // stands out.
    Members(false, kFrameColour, scene_.deformed ? 1.2 : 2.0);
    if (bars) Diagrams();
    if (scene_.deformed) Members(true, kDeformedColour, 2.0);
    Supports();
    Loads();
    MemberLoads();
    Triad();
    DiagramLabels();
    Numbers();
    p_.restore();
  }

 private:
  const PlotNode& Node(std::int32_t index) const {
    return scene_.nodes[static_cast<std::size_t>(index)];
  }
  bool Labels() const { return scene_.options.values; }

  // Blocks its strip as well as drawing it, so that no label placed later covers the view's name.
  void Caption() {
    p_.setFont(Font(14));
    p_.setPen(Qt::black);
    const QRectF at(area_.left() + 10, area_.top() + 6, area_.width() - 20, 18);
    p_.drawText(at, Qt::AlignLeft | Qt::AlignVCenter, ViewName(view_));
    labels_.Block(at);
  }

  // One path per member and layer.
  void Members(bool moved, const QColor& colour, double width) {
    p_.setPen(Pen(colour, width));
    p_.setBrush(Qt::NoBrush);
    for (const PlotMember& m : scene_.members) {
      const PlotNode& a = Node(m.i);
      const PlotNode& b = Node(m.j);
      QPainterPath path(map_(moved ? a.moved : a.at));
      path.lineTo(map_(moved ? b.moved : b.at));
      p_.drawPath(path);
    }
  }

  // Draws the diagram of each member and records it in shown_, from which DiagramLabels writes the
  // values once the other layers are painted.
  void Diagrams() {
    const Point3 normal = ViewNormal(view_);
    shown_.clear();
    for (const PlotMember& m : scene_.members) {
      const QPointF a = map_(Node(m.i).at), b = map_(Node(m.j).at);
      // A member seen end-on keeps its diagram but not its labels.
      const bool end_on = std::hypot(b.x() - a.x(), b.y() - a.y()) < 2;
      const MemberDiagram d = DiagramInView(scene_, m, normal);
      if (d.component == kN) {
        // A bar's force as the bar itself, thicker with the force, in the
        // colour of its sign: bands of neighbouring bars would overlap.
        const double share = std::fabs(d.at_j) / std::max(std::fabs(scene_.largest_diagram), 1e-30);
        p_.setPen(Pen(BarColour(d.at_j), 1.5 + 6 * share));
        p_.setBrush(Qt::NoBrush);
        QPainterPath path(a);
        path.lineTo(b);
        p_.drawPath(path);
        if (!end_on) shown_.push_back({&m, d});
        continue;
      }
      QColor fill = kDiagramColour;
      // Half transparent, so that neighbouring diagrams that overlap can both be seen.
      fill.setAlpha(90);
      p_.setPen(Pen(kDiagramColour, 1));
      p_.setBrush(fill);
      QPainterPath path(map_(d.outline[0]));
      for (std::size_t k = 1; k < d.outline.size(); ++k) path.lineTo(map_(d.outline[k]));
      path.closeSubpath();
      p_.drawPath(path);
      // Present only where there is a second set of values. It is drawn without a fill, so that
      // the first shape shows through.
      if (!d.low_outline.empty()) {
        // An envelope's smallest values: the same colour, dashed.
        QPen dashed = Pen(kDiagramColour, 1);
        dashed.setStyle(Qt::DashLine);
        p_.setPen(dashed);
        p_.setBrush(Qt::NoBrush);
        QPainterPath low(map_(d.low_outline[0]));
        for (std::size_t k = 1; k < d.low_outline.size(); ++k) low.lineTo(map_(d.low_outline[k]));
        low.closeSubpath();
        p_.drawPath(low);
        p_.setPen(Pen(kDiagramColour, 1));
        p_.setBrush(fill);
      }
      if (!end_on) shown_.push_back({&m, d});
    }
    p_.setBrush(Qt::NoBrush);
  }

  // Writes a text at the first free spot around `at`, over a pale patch that keeps it legible on
  // lines. It changes the painter's font and pen, so a caller that draws on afterwards has to set
  // its own again.
  void Label(const QString& text, const QPointF& at, const QColor& colour, bool over_lines,
             double gap = 3) {
    p_.setFont(label_font_);
    const QFontMetricsF metrics(label_font_);
    // Four pixels more than the text, two on each side once it is centred.
    const QSizeF size(metrics.horizontalAdvance(text) + 4, metrics.height());
    const QRectF spot = labels_.Place(SpotsAround(at, size, gap), over_lines);
    // No spot was free: the label is left out rather than drawn over another.
    if (spot.isEmpty()) return;
    p_.fillRect(spot, QColor(255, 255, 255, 200));
    p_.setPen(colour);
    p_.drawText(spot, Qt::AlignCenter, text);
  }

  // The diagrams' values: the largest first, so that the extremes keep their
  // place; a constant value once at the middle.
  void DiagramLabels() {
    if (!Labels() || shown_.empty()) return;
    struct Candidate {
      double value;
      QPointF at;
      QColor colour;
    };
    std::vector<Candidate> candidates;
    // The labels rely on the order of the outline's points: point 2 carries the value at j and the
    // last point the value at i.
    for (const auto& [member, d] : shown_) {
      const QColor colour = d.component == kN ? BarColour(d.at_j) : QColor(0xa0, 0x48, 0x00);
      const double largest = std::max(std::fabs(d.at_i), std::fabs(d.at_j));
      if (d.component == kN) {
        // A bar has one label, halfway between its ends, with the force at j that also set its
        // colour and width.
        candidates.push_back({d.at_j, (map_(d.outline[0]) + map_(d.outline[1])) / 2, colour});
      } else if (d.outline.size() == 4 &&
                 std::fabs(d.at_i - d.at_j) <= 1e-6 * std::max(largest, 1e-30)) {
        candidates.push_back({d.at_j, (map_(d.outline[2]) + map_(d.outline[3])) / 2, colour});
      } else {
        candidates.push_back({d.at_i, map_(d.outline.back()), colour});
        candidates.push_back({d.at_j, map_(d.outline[2]), colour});
      }
      if (d.inside) candidates.push_back({d.inside_value, map_(d.inside_at), colour});
      if (d.low_outline.size() >= 4) {
        candidates.push_back({d.low_i, map_(d.low_outline.back()), colour});
        candidates.push_back({d.low_j, map_(d.low_outline[2]), colour});
      }
    }
    // A stable sort keeps equal values in the order of the members, so the same scene gives the
    // same labels each time.
    std::stable_sort(candidates.begin(), candidates.end(), [](const auto& a, const auto& b) {
      return std::fabs(a.value) > std::fabs(b.value);
    });
    for (std::size_t k = 0; k < candidates.size(); ++k) {
      // The values are in falling order, so from the first that would read "0" onwards there is
      // nothing left to write.
      if (std::fabs(candidates[k].value) < 5e-4) break;
      // The largest value may cover frame lines so that it is less likely to be left out. Axial
      // labels may too, because they sit on the bars themselves.
      Label(QString::fromStdString(FormatValue(candidates[k].value)), candidates[k].at,
            candidates[k].colour, k == 0 || scene_.diagram == Diagram::Axial);
    }
  }

  // An arrow ending at `tip` (pointing to it), from `direction`; a moment gets
  // two heads.
  void Arrow(const QPointF& tip, const QPointF& direction, bool twice) {
    // An arrow shorter than a pixel, such as a load along the line of sight, is left out; this
    // also keeps the division below away from zero.
    const double length = std::hypot(direction.x(), direction.y());
    if (length < 1) return;
    const QPointF unit = direction / length;
    const QPointF normal(-unit.y(), unit.x());
    // `direction` runs from tail to tip, so the tail is the tip less it.
    p_.drawLine(tip - direction, tip);
    for (int head = 0; head < (twice ? 2 : 1); ++head) {
      // Each head is 9 pixels long and 8 wide, and the second sits 7 pixels behind the first.
      // drawPolygon fills them with the current brush, which the caller sets.
      const QPointF at = tip - unit * (7.0 * head);
      const QPointF points[3] = {at, at - unit * 9 + normal * 4, at - unit * 9 - normal * 4};
      p_.drawPolygon(points, 3);
    }
  }

  // Names the components that are not zero: (1, 0, -2.5) with the force names gives "Fx 1, Fz -2.5
  // t". A vector of zeros gives an empty text without a unit.
  static std::string LoadText(const Point3& v, const char* const names[3], const char* unit) {
    std::string text;
    for (std::size_t k = 0; k < 3; ++k) {
      if (v[k] == 0) continue;
      text += (text.empty() ? "" : ", ") + std::string(names[k]) + " " + FormatValue(v[k]);
    }
    return text.empty() ? text : text + " " + unit;
  }

  void Loads() {
    std::size_t loaded = 0;
    for (const PlotNode& n : scene_.nodes)
      loaded += n.shown && (n.force != Point3{} || n.moment != Point3{});
    // A few loads are labelled wherever there is room; many only clear of the frame.
    const bool over_lines = loaded <= kFreelyLabelledLoads;
    static const char* const kForces[3] = {"Fx", "Fy", "Fz"};
    static const char* const kMoments[3] = {"Mx", "My", "Mz"};
    for (const PlotNode& n : scene_.nodes) {
      if (!n.shown) continue;
      const QPointF at = map_(n.at);
      const auto arrow = [&](const Point3& v, double scale, bool twice) {
        // The tail lies against the load, so the arrow points the way the load acts and ends at
        // the node. A force of -2 t in z at a scale of 0.5 m per t starts 1 m above its node and
        // points down.
        const Point3 end = {n.at[0] - v[0] * scale, n.at[1] - v[1] * scale, n.at[2] - v[2] * scale};
        p_.setPen(Pen(kLoadColour, 1.6));
        p_.setBrush(kLoadColour);
        const QPointF tail = map_(end);
        Arrow(at, at - tail, twice);
        return tail;
      };
      // A scale of zero means that no arrows of this kind are drawn, and their texts go with them.
      if (scene_.force_scale > 0 && n.force != Point3{}) {
        const QPointF tail = arrow(n.force, scene_.force_scale, false);
        if (Labels()) {
          Label(QString::fromStdString(LoadText(n.force, kForces, "t")), tail, kLoadColour,
                over_lines);
        }
      }
      if (scene_.moment_scale > 0 && n.moment != Point3{}) {
        const QPointF tail = arrow(n.moment, scene_.moment_scale, true);
        if (Labels()) {
          Label(QString::fromStdString(LoadText(n.moment, kMoments, "t m")), tail, kLoadColour,
                over_lines);
        }
      }
    }
    p_.setBrush(Qt::NoBrush);
  }

  // A study's loads along the members: arrows onto the member (five along a
  // distributed load, one for a force, two heads for a moment), each load's
  // value in structure axes beside it.
  void MemberLoads() {
    static const char* const kLine[3] = {"wx", "wy", "wz"};
    static const char* const kForce[3] = {"Px", "Py", "Pz"};
    static const char* const kMoment[3] = {"Mx", "My", "Mz"};
    p_.setPen(Pen(kLoadColour, 1.2));
    p_.setBrush(kLoadColour);
    for (const PlotMember& m : scene_.members) {
      const Point3& a = Node(m.i).at;
      const Point3& b = Node(m.j).at;
      const double length =
          std::sqrt((b[0] - a[0]) * (b[0] - a[0]) + (b[1] - a[1]) * (b[1] - a[1]) +
                    (b[2] - a[2]) * (b[2] - a[2]));
      // The place on the member at `x` metres from end i. A member without length gives end i
      // itself.
      const auto place = [&](double x) {
        const double t = length > 0 ? x / length : 0;
        return Point3{a[0] + t * (b[0] - a[0]), a[1] + t * (b[1] - a[1]), a[2] + t * (b[2] - a[2])};
      };
      for (const MemberLoad& load : m.loads) {
        // The loads are held in member axes; they are turned into structure axes once here, for
        // both the arrows and the texts.
        const Point3 start = ToStructure(m.axes, load.start), end = ToStructure(m.axes, load.end);
        const auto arrow = [&](const Point3& at, const Point3& v, double scale, bool twice) {
          const Point3 tail = {at[0] - v[0] * scale, at[1] - v[1] * scale, at[2] - v[2] * scale};
          const QPointF tip = map_(at);
          Arrow(tip, tip - map_(tail), twice);
          return map_(tail);
        };
        QPointF label_at;
        std::string text;
        if (load.kind == MemberLoad::Kind::Distributed) {
          if (scene_.line_load_scale <= 0) continue;
          // Five arrows at even steps, with the load interpolated between its ends: from 1 m to 3
          // m they stand at 1, 1.5, 2, 2.5 and 3 m. The text goes to the tail of the middle one.
          for (int k = 0; k <= 4; ++k) {
            const double t = k / 4.0;
            const Point3 v = {start[0] + t * (end[0] - start[0]),
                              start[1] + t * (end[1] - start[1]),
                              start[2] + t * (end[2] - start[2])};
            const QPointF tail = arrow(place(load.from + t * (load.to - load.from)), v,
                                       scene_.line_load_scale, false);
            if (k == 2) label_at = tail;
          }
          text = LoadText(start, kLine, "t/m");
          if (end != start) text += " to " + LoadText(end, kLine, "t/m");
        } else if (load.kind == MemberLoad::Kind::Force) {
          if (scene_.force_scale <= 0) continue;
          label_at = arrow(place(load.from), start, scene_.force_scale, false);
          text = LoadText(start, kForce, "t");
        } else {
          if (scene_.moment_scale <= 0) continue;
          label_at = arrow(place(load.from), start, scene_.moment_scale, true);
          text = LoadText(start, kMoment, "t m");
        }
        if (Labels() && !text.empty()) {
          Label(QString::fromStdString(text), label_at, kLoadColour, true);
          // Label has left the pen of its text behind, and the arrows of the next load need this
          // one.
          p_.setPen(Pen(kLoadColour, 1.2));
          p_.setBrush(kLoadColour);
        }
      }
    }
    p_.setBrush(Qt::NoBrush);
  }

  // A short stroke along each restrained translation, a square for restrained
  // rotations (filled when all three are).
  void Supports() {
    // Marks in proportion to the members on a large frame, so that a hundred
    // column bases stay apart.
    const double reach = std::min(0.04 * scene_.size, 0.25 * scene_.member_length);
    // Half the side of the square in pixels: members of 5 m at 20 pixels per metre would give 12
    // and are held to 5; at 2 pixels per metre they would give 1.2 and are raised to 2. Below 5
    // the strokes get thinner as well.
    const double half = std::clamp(map_.Pixels(0.12 * scene_.member_length), 2.0, 5.0);
    p_.setPen(Pen(kSupportColour, half < 5 ? 1.5 : 2.5));
    for (const PlotNode& n : scene_.nodes) {
      if (!n.shown) continue;
      const QPointF at = map_(n.at);
      for (std::size_t k = 0; k < 3; ++k) {
        if (!n.restrained[k]) continue;
        Point3 end = n.at;
        // The stroke leaves the node towards the negative side of its axis, so a vertical support
        // hangs below the node.
        end[k] -= reach;
        const QPointF to = map_(end);
        if (std::hypot(to.x() - at.x(), to.y() - at.y()) < 2) continue;  // seen end-on
        p_.drawLine(at, to);
      }
      // Adds the three flags as 0 or 1: one or two give an open square, three a filled one.
      const int rotations = n.restrained[3] + n.restrained[4] + n.restrained[5];
      if (rotations == 0) continue;
      p_.setBrush(rotations == 3 ? QBrush(kSupportColour) : QBrush(Qt::NoBrush));
      p_.drawRect(QRectF(at - QPointF(half, half), QSizeF(2 * half, 2 * half)));
    }
    p_.setBrush(Qt::NoBrush);
  }

  // X, Y and Z at the view's lower left corner; an axis that points at the
  // viewer (or away) is a circle.
  void Triad() {
    const QPointF origin(area_.left() + 24, area_.bottom() - 22);
    labels_.Block(QRectF(area_.left(), area_.bottom() - kTriad - 6, 90, kTriad + 6));
    const auto zero = Project(view_, {0, 0, 0});
    p_.setFont(Font(11));
    static const char* const kNames[3] = {"X", "Y", "Z"};
    for (std::size_t k = 0; k < 3; ++k) {
      Point3 unit{};
      unit[k] = 1;
      const auto q = Project(view_, unit);
      // Each axis is the projection of a unit vector, 26 pixels to the unit, with y turned
      // downwards. In the axonometric view X becomes about (22.5, 13), to the right and down.
      const QPointF d((q[0] - zero[0]) * 26, -(q[1] - zero[1]) * 26);
      p_.setPen(Pen(Qt::black, 1.2));
      p_.setBrush(Qt::black);
      // Less than 4 pixels long means that the axis is seen end-on, such as Z in the plan.
      if (std::hypot(d.x(), d.y()) < 4) {
        p_.setBrush(Qt::NoBrush);
        p_.drawEllipse(origin, 5, 5);
        p_.drawPoint(origin);
        p_.drawText(origin + QPointF(7, 12), kNames[k]);
        continue;
      }
      Arrow(origin + d, d, false);
      p_.drawText(origin + d * 1.25 + QPointF(-3, 4), kNames[k]);
    }
    p_.setBrush(Qt::NoBrush);
  }

  // The nodes come first and so take the free spots ahead of the members. Neither kind may cover a
  // line, so on a dense frame many numbers are left out.
  void Numbers() {
    if (scene_.options.node_numbers) {
      for (const PlotNode& n : scene_.nodes) {
        if (n.shown) Label(QString::number(n.number), map_(n.at), kNodeNumberColour, false, 2);
      }
    }
    if (scene_.options.member_numbers) {
      for (const PlotMember& m : scene_.members) {
        const QPointF middle = (map_(Node(m.i).at) + map_(Node(m.j).at)) / 2;
        Label("[" + QString::number(m.number) + "]", middle, kMemberNumberColour, false, 2);
      }
    }
  }

  QPainter& p_;
  // Held by reference: the scene and the painter have to outlive the view's painting.
  const PlotScene& scene_;
  PlotView view_;
  QRectF area_;
  ViewMap map_;
  LabelPlacer labels_;
  QFont label_font_;
  // The diagrams that get labels, filled by Diagrams and read by DiagramLabels. The pointers lead
  // into scene_.members.
  std::vector<std::pair<const PlotMember*, MemberDiagram>> shown_;
};

const char* DiagramName(Diagram d) {
  switch (d) {
    case Diagram::MomentY:
      return "bending moment My (t m), on the tension side";
    case Diagram::MomentZ:
      return "bending moment Mz (t m), on the tension side";
    case Diagram::Moment:
      return "bending moment in the plane shown (My or Mz, t m), on the tension side";
    case Diagram::ShearY:
      return "shear force Qy (t)";
    case Diagram::ShearZ:
      return "shear force Qz (t)";
    case Diagram::Shear:
      return "shear force in the plane shown (Qz or Qy, t)";
    case Diagram::Axial:
      return "axial force N (t)";
    case Diagram::None:
      break;
  }
  return "";
}

struct LegendEntry {
  QColor colour;  // invalid: a line of text without a swatch
  std::string text;
};

// Lists the layers in the order they are printed, and names only those the scene shows. Legend
// calls it both when measuring and when painting, so the two agree.
std::vector<LegendEntry> LegendEntries(const PlotScene& scene) {
  std::vector<LegendEntry> entries;
  if (!scene.part.empty()) entries.push_back({QColor(), "part: " + scene.part});
  entries.push_back({kFrameColour, "frame"});
  if (scene.deformed) {
    entries.push_back({kDeformedColour, "deformed shape, scale " + FormatNumber("%g", scene.scale) +
                                            " (largest translation " +
                                            FormatNumber("%.4g", scene.largest_translation) +
                                            " cm, node " +
                                            std::to_string(scene.largest_translation_node) + ")"});
  }
  if (scene.diagram != Diagram::None) {
    const std::string largest = ", largest " + FormatValue(scene.largest_diagram) + " (member " +
                                std::to_string(scene.largest_diagram_member) + ")";
    // Axial force has two colours and so two entries; the first also carries the largest value.
    if (scene.diagram == Diagram::Axial) {
      entries.push_back({kTensionColour, std::string(DiagramName(scene.diagram)) +
                                             ", the bars drawn thicker with it: tension (+)" +
                                             largest});
      entries.push_back({kCompressionColour, "axial force N: compression (-)"});
    } else {
      entries.push_back({kDiagramColour, DiagramName(scene.diagram) + largest});
    }
  }
  if (scene.options.loads) {
    // Member loads count even when no distributed load has a scale, since single forces and
    // moments along a member need the longer text too.
    const bool along = scene.line_load_scale > 0 ||
                       std::any_of(scene.members.begin(), scene.members.end(),
                                   [](const PlotMember& m) { return !m.loads.empty(); });
    entries.push_back({kLoadColour, along ? "loads at nodes and along members in t, t m and t/m "
                                            "(single head: force, double: moment)"
                                          : "nodal loads in t and t m (single head: force, "
                                            "double: moment)"});
  }
  entries.push_back({kSupportColour, "supports: restrained translations, square for rotations"});
  return entries;
}

// The legend: the title, then a swatch and wrapped text for each layer shown.
// Returns its height; paints only when `paint`.
double Legend(QPainter* p, const PlotScene& scene, const QRectF& area) {
  // Smaller type on narrow pages, where long entries would wrap into many lines.
  const QFont title = Font(area.width() < 700 ? 13 : 15), text = Font(area.width() < 700 ? 11 : 13);
  const QFontMetricsF title_metrics(title), text_metrics(text);
  double y = area.top();
  // Lays out one wrapped paragraph at `y` and moves `y` below it. It returns the middle of the
  // paragraph's first line, where the colour swatch belongs even when the text wraps.
  const auto block = [&](const QFont& font, const QFontMetricsF& metrics, double indent,
                         const std::string& line) {
    // The great height leaves wrapping to the width alone, so no text is cut while it is being
    // measured.
    const QRectF room(area.left() + indent, y, area.width() - indent, 10000);
    const QRectF used =
        metrics.boundingRect(room, Qt::TextWordWrap | Qt::AlignLeft, QString::fromStdString(line));
    if (p != nullptr) {
      p->setFont(font);
      p->setPen(Qt::black);
      p->drawText(room, Qt::TextWordWrap | Qt::AlignLeft, QString::fromStdString(line));
    }
    const double top = y;
    y += used.height() + 3;
    return top + metrics.ascent() / 2;
  };
  block(title, title_metrics, 0, scene.title);
  for (const LegendEntry& entry : LegendEntries(scene)) {
    const double indent = entry.colour.isValid() ? 30 : 0;
    const double middle = block(text, text_metrics, indent, entry.text);
    if (p != nullptr && entry.colour.isValid()) {
      p->fillRect(QRectF(area.left(), middle - 3, 22, 7), entry.colour);
    }
  }
  return y - area.top();
}

void Paint(QPainter& p, const PlotScene& scene, const PlotPicture& picture) {
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  const QRectF whole(0, 0, picture.width, picture.height);
  const QRectF legend_area = whole.adjusted(12, 10, -12, 0);
  // The first pass has no painter and only measures. The height is needed before anything is
  // drawn, because the views get what the legend leaves.
  const double legend = Legend(nullptr, scene, legend_area) + 14;
  const QRectF body = whole.adjusted(0, legend, 0, 0);
  const bool four = picture.view == PlotView::All;
  const double frame_w = four ? body.width() / 2 : body.width();
  // The 38 pixels are the 28 above and 10 below that ViewPainter keeps clear of the frame, with
  // the triad's strip on top of that.
  const double frame_h = (four ? body.height() / 2 : body.height()) - 38 - kTriad;
  if (frame_w < kSmallestFrameArea || frame_h < kSmallestFrameArea) {
    const int views = four ? 2 : 1;
    // Works back from the smallest frame area to a page size for the message. The larger of the
    // need and the given size is printed, so a side that was already long enough is not shortened.
    const auto need_w = static_cast<int>(std::ceil(views * (kSmallestFrameArea + 20)));
    const auto need_h =
        static_cast<int>(std::ceil(legend + views * (kSmallestFrameArea + 38 + kTriad)));
    throw UsageError("a page of " + std::to_string(picture.width) + "x" +
                     std::to_string(picture.height) +
                     " pixels is too small for the legend and the frame: give --size " +
                     std::to_string(std::max(need_w, picture.width)) + "x" +
                     std::to_string(std::max(need_h, picture.height)) + " or more");
  }
  p.fillRect(whole, Qt::white);
  Legend(&p, scene, legend_area);
  if (four) {
    const double w = body.width() / 2, h = body.height() / 2;
    const PlotView views[4] = {PlotView::Iso, PlotView::XY, PlotView::XZ, PlotView::YZ};
    for (int k = 0; k < 4; ++k) {
      // k % 2 is the column and k / 2 the row: axonometric and plan above, the two elevations
      // below. Each view has its own map, so their scales may differ.
      ViewPainter(p, scene, views[k],
                  QRectF(body.left() + w * (k % 2), body.top() + h * (k / 2), w, h))
          .Paint();
    }
  } else {
    ViewPainter(p, scene, picture.view, body).Paint();
  }
}

// Qt's own notes (no runtime folder, font cache) are not the tool's messages;
// only its failures reach stderr.
void QuietQtMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type == QtCriticalMsg || type == QtFatalMsg) {
    std::fprintf(stderr, "spframe-tool: Qt: %s\n", message.toLocal8Bit().constData());
  }
}

}  // namespace

// Structure coordinates to the plane of the view, right and up, still in metres. In the
// axonometric view x becomes (0.87, -0.5), y (0.87, 0.5) and z (0, 1) for one metre each. All is
// treated as axonometric.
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

// The unit vector from the frame towards the viewer; it has to match Project. A step along it does
// not move the projection: (1, -1, 1) gives 0 across and 1 + (-1 - 1) / 2 = 0 up.
Point3 ViewNormal(PlotView view) {
  switch (view) {
    case PlotView::XY:
      return {0, 0, 1};
    case PlotView::XZ:
      return {0, -1, 0};
    case PlotView::YZ:
      return {1, 0, 0};
    case PlotView::Iso:
    case PlotView::All:
      break;
  }
  const double third = 1 / std::sqrt(3.0);
  return {third, -third, third};
}

// May be called before each picture: once an application exists it returns at once. The message
// handler and the environment come before the constructor, because Qt reads them while it starts.
void EnsurePaintingApplication() {
  if (QGuiApplication::instance() != nullptr) return;
  qInstallMessageHandler(QuietQtMessages);
  // The offscreen platform paints without a display, so the tool also runs where there is no
  // desktop.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
  // Qt takes the locale from the environment; numbers here are written with a
  // full stop whatever the user's locale, so it is put back.
  const std::string locale = std::setlocale(LC_ALL, nullptr);
  // QGuiApplication keeps references to argc and argv, so they have to live as long as it does.
  // The application is not deleted and lasts until the process ends.
  static int argc = 1;
  static char name[] = "spframe-tool";
  static char* argv[] = {name, nullptr};
  static QGuiApplication* application = new QGuiApplication(argc, argv);
  (void)application;
  // The name was copied into a string above, because a later setlocale call may overwrite the text
  // that the first one returned.
  std::setlocale(LC_ALL, locale.c_str());
}

// Paints with a painter the caller owns. Unlike RenderScene it does not create the application, so
// one has to exist already.
void PaintPicture(QPainter& painter, const PlotScene& scene, const PlotPicture& picture) {
  Paint(painter, scene, picture);
}

// Runs `paint` on a device of the chosen format and returns the encoded file. All three devices
// measure in the picture's pixels, so `paint` need not know which one it draws on.
QByteArray RenderPainting(const PlotPicture& picture, const PictureFileLabels& labels,
                          const std::function<void(QPainter&)>& paint) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  switch (picture.format) {
    case PlotFormat::Png: {
      // The pixels start undefined, so `paint` has to cover the whole page itself.
      QImage image(picture.width, picture.height, QImage::Format_ARGB32_Premultiplied);
      {
        // The inner block ends the painter before the image is saved.
        QPainter painter(&image);
        paint(painter);
      }
      image.save(&buffer, "PNG", labels.png_quality);
      break;
    }
    case PlotFormat::Svg: {
      QSvgGenerator svg;
      svg.setOutputDevice(&buffer);
      svg.setSize(QSize(picture.width, picture.height));
      svg.setViewBox(QRect(0, 0, picture.width, picture.height));
      svg.setTitle(QString::fromStdString(labels.svg_title));
      if (labels.svg_description) {
        svg.setDescription(QString::fromStdString(*labels.svg_description));
      }
      // Declared after the generator and so destroyed before it, which finishes the drawing while
      // its device still exists. The PDF branch depends on the same order.
      QPainter painter(&svg);
      paint(painter);
      break;
    }
    case PlotFormat::Pdf: {
      QPdfWriter pdf(&buffer);
      pdf.setResolution(96);
      // The page size in millimetres at 96 dots per inch: 800 pixels become 211.67 mm, which at
      // this resolution is 800 units again.
      pdf.setPageSize(QPageSize(QSizeF(picture.width * 25.4 / 96, picture.height * 25.4 / 96),
                                QPageSize::Millimeter));
      // Without this, Qt's page margins could shift and shrink the area that is painted.
      pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
      if (labels.pdf_title) pdf.setTitle(QString::fromStdString(*labels.pdf_title));
      pdf.setCreator("spframe-tool");
      QPainter painter(&pdf);
      paint(painter);
      break;
    }
  }
  return bytes;
}

// The application comes first, since Paint measures text before it draws.
QByteArray RenderScene(const PlotScene& scene, const PlotPicture& picture) {
  EnsurePaintingApplication();
  PictureFileLabels labels;
  labels.svg_title = scene.title;
  labels.svg_description = "spframe-tool plot";
  labels.pdf_title = scene.title;
  labels.png_quality = kPngQuality;
  return RenderPainting(picture, labels,
                        [&](QPainter& painter) { Paint(painter, scene, picture); });
}

}  // namespace tool
