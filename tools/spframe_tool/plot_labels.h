#pragma once

// Labels on a picture that keep clear of each other and, where they can, of the
// frame's lines: each is placed at the first of its candidate spots that is
// free, or left out. A grid of cells keeps the look-ups short on large frames.

#include <QLineF>
#include <QRectF>
#include <QString>
#include <string>
#include <vector>

namespace tool {

// A value for a label: three significant digits, whole numbers from 1000 on,
// "0" for what rounds to it: 6, -2.64, 0.0994, 1006.
std::string FormatValue(double value);

class LabelPlacer {
 public:
  explicit LabelPlacer(const QRectF& bounds);

  // A line of the frame that labels should not cover.
  void AddSegment(const QPointF& a, const QPointF& b);
  // An area no label may take (a legend, the axis triad).
  void Block(const QRectF& area);

  // The first candidate inside the bounds that meets no placed label (and no
  // line unless `over_lines`), now taken; an empty rectangle when none is free.
  QRectF Place(const std::vector<QRectF>& candidates, bool over_lines);

 private:
  std::vector<int> CellsOf(const QRectF& area) const;
  bool Free(const QRectF& area, bool over_lines) const;
  void Take(const QRectF& area);

  QRectF bounds_;
  int columns_ = 1, rows_ = 1;
  std::vector<std::vector<int>> rect_cells_, segment_cells_;
  std::vector<QRectF> rects_;
  std::vector<QLineF> segments_;
};

// The spots around a point for a label of `size`: above right, below right,
// above left, below left, `gap` pixels off.
std::vector<QRectF> SpotsAround(const QPointF& at, const QSizeF& size, double gap);

}  // namespace tool
