#pragma once

// GlobalStiffness(a, b) kept by its pattern: the cells that some member adds to,
// row by row (first subscript a), columns ascending; every other cell is zero.
// It is the same table as the dense one, subscripts 0..B with B = n rounded, and
// its size limit is checked as if it were created whole.

#include <cstdint>
#include <vector>

#include "analysis/model/frame_model.h"

namespace analysis {

class SparseStiffness {
 public:
  // B = bound rounded (a negative bound raises 5); a table of (B + 1)^2 doubles
  // over 2^31 - 1 bytes raises 9, as creating it dense would.
  void Create(long double bound);
  bool Created() const { return bound_ >= 0; }
  std::int32_t Bound() const { return bound_; }
  // The unknown count the table was created for (its `bound` before rounding).
  const SystemSize& Size() const { return size_; }

  // The pattern, before any value: every cell (a, b) with a and b among `dofs`;
  // subscripts outside 0..B are left out (adding to them raises 9 later).
  void AddClique(const std::int32_t* dofs, int count);
  // Ends the pattern; every cell of it is zero.
  void FinishPattern();

  // GlobalStiffness(a, b) += value, rounded to double when stored; a subscript
  // outside 0..B raises 9, an overflow 6. The cell must lie in the pattern.
  void Add(std::int32_t a, std::int32_t b, double value);
  // Where cell (a, b) of the pattern is kept, for AddAt; a subscript outside
  // 0..B raises 9.
  std::int64_t Locate(std::int32_t a, std::int32_t b) const { return Find(a, b); }
  // Add at a place that Locate found.
  void AddAt(std::int64_t at, double value);
  // GlobalStiffness(a, b), zero outside the pattern; a subscript outside 0..B
  // raises 9.
  double operator()(std::int32_t a, std::int32_t b) const;

  // Row a holds the cells start()[a]..start()[a + 1] - 1, a = 0..B.
  const std::int64_t* start() const { return start_.data(); }
  const std::int32_t* column() const { return column_.data(); }
  const double* value() const { return value_.data(); }

 private:
  std::int64_t Find(std::int32_t a, std::int32_t b) const;

  std::int32_t bound_ = -1;
  SystemSize size_;
  // The cliques until the pattern ends: each one's count, then its subscripts.
  std::vector<std::int32_t> cliques_;
  std::vector<std::int64_t> start_;
  std::vector<std::int32_t> column_;
  std::vector<double> value_;
};

}  // namespace analysis
