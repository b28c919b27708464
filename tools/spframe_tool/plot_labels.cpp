/*
 * Finds room for labels on a picture. LabelPlacer divides its bounds into square cells and notes
 * in each cell which taken rectangles and frame lines touch it, so that a test of one spot looks
 * at a few neighbours and not at the whole picture. Lines and blocked areas have to be added
 * before the labels that should avoid them, because Place decides at once and does not move a
 * label later.
 */
#include "spframe_tool/plot_labels.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tool {
namespace {

constexpr double kCell = 40;  // pixels

// An end inside the rectangle settles it, which also covers a line lying wholly inside; otherwise
// the line has to cut one of the four edges. The corners go round in order, so (k + 1) % 4 closes
// the outline.
bool Crosses(const QLineF& line, const QRectF& r) {
  if (r.contains(line.p1()) || r.contains(line.p2())) return true;
  const QPointF corners[4] = {r.topLeft(), r.topRight(), r.bottomRight(), r.bottomLeft()};
  for (int k = 0; k < 4; ++k) {
    if (line.intersects(QLineF(corners[k], corners[(k + 1) % 4]), nullptr) ==
        QLineF::BoundedIntersection) {
      return true;
    }
  }
  return false;
}

}  // namespace

std::string FormatValue(double value) {
  char text[32];
  // Keeps tiny remainders off the picture: -0.0003 becomes "0". BarColour and DiagramLabels use
  // the same limit.
  if (std::fabs(value) < 5e-4) return "0";
  if (std::fabs(value) >= 1000) {
    std::snprintf(text, sizeof text, "%.0f", value);
  } else {
    std::snprintf(text, sizeof text, "%.3g", value);
  }
  return text;
}

LabelPlacer::LabelPlacer(const QRectF& bounds) : bounds_(bounds) {
  // Rounded up so that a part cell at the edge counts: 410 by 90 pixels gives 11 columns and 3
  // rows. At least one of each is kept for empty bounds.
  columns_ = std::max(1, static_cast<int>(std::ceil(bounds.width() / kCell)));
  rows_ = std::max(1, static_cast<int>(std::ceil(bounds.height() / kCell)));
  rect_cells_.resize(static_cast<std::size_t>(columns_ * rows_));
  segment_cells_.resize(rect_cells_.size());
}

// The cells an area touches, numbered row by row. With the left bound at 0, an area from x = 95 to
// 130 covers columns 2 and 3. Parts outside the bounds are clamped to the edge cells, so an index
// is always valid.
std::vector<int> LabelPlacer::CellsOf(const QRectF& area) const {
  const auto clamp = [](double v, int high) {
    return std::clamp(static_cast<int>(std::floor(v / kCell)), 0, high - 1);
  };
  const int c0 = clamp(area.left() - bounds_.left(), columns_);
  const int c1 = clamp(area.right() - bounds_.left(), columns_);
  const int r0 = clamp(area.top() - bounds_.top(), rows_);
  const int r1 = clamp(area.bottom() - bounds_.top(), rows_);
  std::vector<int> cells;
  cells.reserve(static_cast<std::size_t>((c1 - c0 + 1) * (r1 - r0 + 1)));
  for (int r = r0; r <= r1; ++r) {
    for (int c = c0; c <= c1; ++c) cells.push_back(r * columns_ + c);
  }
  return cells;
}

void LabelPlacer::AddSegment(const QPointF& a, const QPointF& b) {
  const QLineF line(a, b);
  const QRectF box = QRectF(a, b).normalized();
  // A level or upright line has a box without height or width, for which QRectF::intersects is
  // false; the test of `a` keeps such a line when it starts inside.
  if (!box.intersects(bounds_) && !bounds_.contains(a)) return;
  const int index = static_cast<int>(segments_.size());
  segments_.push_back(line);
  for (int cell : CellsOf(box)) {
    const int c = cell % columns_, r = cell / columns_;
    const QRectF area(bounds_.left() + c * kCell, bounds_.top() + r * kCell, kCell, kCell);
    // Only the cells the line really passes are marked; the box of a long diagonal covers many
    // that it misses.
    if (Crosses(line, area)) segment_cells_[static_cast<std::size_t>(cell)].push_back(index);
  }
}

void LabelPlacer::Block(const QRectF& area) { Take(area); }

void LabelPlacer::Take(const QRectF& area) {
  const int index = static_cast<int>(rects_.size());
  rects_.push_back(area);
  for (int cell : CellsOf(area)) rect_cells_[static_cast<std::size_t>(cell)].push_back(index);
}

// The area has to lie wholly inside the bounds. Rectangles that merely share an edge do not
// intersect, so labels may touch.
bool LabelPlacer::Free(const QRectF& area, bool over_lines) const {
  if (!bounds_.contains(area)) return false;
  for (int cell : CellsOf(area)) {
    for (int r : rect_cells_[static_cast<std::size_t>(cell)]) {
      if (rects_[static_cast<std::size_t>(r)].intersects(area)) return false;
    }
    if (over_lines) continue;
    for (int s : segment_cells_[static_cast<std::size_t>(cell)]) {
      if (Crosses(segments_[static_cast<std::size_t>(s)], area)) return false;
    }
  }
  return true;
}

QRectF LabelPlacer::Place(const std::vector<QRectF>& candidates, bool over_lines) {
  for (const QRectF& spot : candidates) {
    if (Free(spot, over_lines)) {
      Take(spot);
      return spot;
    }
  }
  return {};
}

std::vector<QRectF> SpotsAround(const QPointF& at, const QSizeF& size, double gap) {
  const double w = size.width(), h = size.height();
  // The order is the order of preference, since Place takes the first free spot. Pixel y grows
  // downwards: for a point at (100, 100), a 20 by 10 label and a gap of 3, above right starts at
  // (103, 87).
  return {QRectF(at.x() + gap, at.y() - gap - h, w, h), QRectF(at.x() + gap, at.y() + gap, w, h),
          QRectF(at.x() - gap - w, at.y() - gap - h, w, h),
          QRectF(at.x() - gap - w, at.y() + gap, w, h)};
}

}  // namespace tool
