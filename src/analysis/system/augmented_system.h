#pragma once

// AugmentedSystem S(u, e): u is the unknown 1..n or n + 1 for the right-hand
// side, e the equation; both subscripts run over 0..B with B = n + 1 rounded, and
// every entry is zero when created. The system owns its size: the phases read
// the bounds from Size() instead of passing n beside it.
//
// Two storage forms hold the same table:
// - dense: every entry (u, e), equation e contiguous; any n, fractional too;
// - profile (whole n only): equation e keeps the unknowns first..last of its
//   storage plus its right-hand side; every entry outside is zero. A row's
//   storage reaches up to its capacity, sized beforehand so that elimination
//   normally never moves it; a write beyond the capacity moves the row.

#include <cstdint>
#include <memory>
#include <vector>

#include "analysis/model/frame_model.h"
#include "common/table.h"

namespace analysis {

// One equation of the profile form: values[i - first] is S(i, e) for i in
// first..last; the storage holds first..capacity_last, zero beyond last. Each
// row has a cache line of its own: threads updating neighbouring equations
// store into their right-hand sides at every pivot.
struct alignas(64) ProfileRow {
  double* values = nullptr;
  std::int32_t first = 1;
  std::int32_t last = 0;  // last < first: no coefficient stored
  std::int32_t capacity_last = 0;
  std::int32_t case_count = 0;  // right-hand sides of load cases beside rhs
  double rhs = 0.0;
  std::unique_ptr<double[]> own;  // the storage of a row moved out of the arena
  // The row's case_count case right-hand sides, in the system's case storage;
  // they travel with the row through exchanges as rhs does.
  double* case_rhs = nullptr;

  double At(std::int32_t i) const { return i >= first && i <= last ? values[i - first] : 0.0; }
  // Unchecked: i must lie in first..capacity_last.
  double& Cell(std::int32_t i) { return values[i - first]; }
};

// The unknowns first..capacity_last that one equation's storage is to hold.
struct RowExtent {
  std::int32_t first = 1;
  std::int32_t capacity_last = 0;
};

// The unknowns first..last of an equation that may be non-zero (none when
// last < first).
struct UnknownRange {
  std::int32_t first = 1;
  std::int32_t last = 0;
};

class AugmentedSystem {
 public:
  AugmentedSystem() = default;
  AugmentedSystem(const AugmentedSystem& other);  // a deep copy, in the same form
  AugmentedSystem(AugmentedSystem&&) = default;
  AugmentedSystem& operator=(AugmentedSystem other) {
    Swap(other);
    return *this;
  }

  // Bounds n + 1 both ways; B = n + 1 rounded (a negative bound raises 5), and a
  // table of (B + 1)^2 doubles over 2^31 - 1 bytes raises 9 whatever the form.
  void CreateDense(float n);
  // The profile form; extents[e] for e = 0..B (missing ones are empty). A
  // fractional n has no profile form: it is created dense. The storage comes
  // zeroed from the system; a large one has its pages brought in on `threads`
  // threads at once.
  void CreateProfile(float n, const std::vector<RowExtent>& extents = {}, int thread_count = 1);

  // The size checks of creating a system of n unknowns, without creating it.
  static void CheckSize(float n);

  bool Created() const { return bound_ >= 0; }
  bool Dense() const { return dense_.Created(); }
  const SystemSize& Size() const { return size_; }
  std::int32_t Bound() const { return bound_; }

  // S(u, e); a subscript outside 0..B raises 9.
  double operator()(std::int32_t u, std::int32_t e) const;
  // S(u, e) = value; a subscript outside 0..B raises 9. The profile form widens
  // the equation's extent to hold u.
  void Set(std::int32_t u, std::int32_t e, double value);
  // The entry S(u, e) to write; the profile form widens the equation to hold it.
  double& Cell(std::int32_t u, std::int32_t e);
  // S(n + 1, e): the right-hand side, after the solver the solution for unknown e.
  double Solution(std::int32_t e) const { return (*this)(size_.rhs, e); }

  // Load cases: `count` further right-hand sides beside S(n + 1, e), all zero,
  // that the case solver (system/case_solver.h) reduces with the same
  // operations as S(n + 1, e); the single-case solver leaves them alone.
  void AddCaseColumns(std::int32_t count);
  std::int32_t CaseCount() const { return case_count_; }
  // Right-hand side c = 0..CaseCount() - 1 of equation e = 1..n (unchecked).
  double& CaseCell(std::int32_t c, std::int32_t e);
  double CaseValue(std::int32_t c, std::int32_t e) const {
    return const_cast<AugmentedSystem&>(*this).CaseCell(c, e);
  }

  // The unknowns 1..n that equation e may hold non-zero: [first, last], empty
  // when last < first.
  UnknownRange Extent(std::int32_t e) const;

  // The storage, for the solvers.
  common::Table2D<double>& DenseCells() { return dense_; }
  const common::Table2D<double>& DenseCells() const { return dense_; }
  ProfileRow& Row(std::int32_t e) { return rows_[static_cast<std::size_t>(e)]; }
  const ProfileRow& Row(std::int32_t e) const { return rows_[static_cast<std::size_t>(e)]; }

 private:
  void Swap(AugmentedSystem& other);
  void CreateSize(float n);
  void Checked(std::int32_t u, std::int32_t e) const;

  SystemSize size_;
  std::int32_t bound_ = -1;
  common::Table2D<double> dense_;
  std::vector<ProfileRow> rows_;
  common::MemoryBooking booking_;  // the arena's, so that one too large is error 7
  common::ZeroedEntries<double> arena_;
  // The case right-hand sides: equation e's start at e x case_count_ (dense
  // form; the profile form's rows point into it and carry their part along).
  std::int32_t case_count_ = 0;
  std::vector<double> case_storage_;
};

// Makes row's storage hold unknowns lo..hi (and what it holds already), moving it
// when that lies outside its storage; new entries are zero.
void WidenRow(ProfileRow& row, std::int32_t lo, std::int32_t hi);

}  // namespace analysis
