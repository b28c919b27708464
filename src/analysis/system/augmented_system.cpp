/*
 * Stores the equations S(u, e), unknown u of equation e, either as one dense table or as rows that
 * each hold a contiguous run of unknowns with the right-hand side apart. CreateDense or
 * CreateProfile settles the form once, and element access then hides it from callers. Profile rows
 * start inside one shared arena and move to storage of their own when a write falls outside their
 * room. Case columns are added after creation, because their layout takes its row count from the
 * bound.
 */
#include "analysis/system/augmented_system.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "common/error_number.h"
#include "threads/work_team.h"

namespace analysis {

namespace {

// The bound is n + 1 because the right-hand side is column n + 1: n = 12 gives bound 13 and a
// check of 14 x 14 doubles, index 0 included. The profile form passes the same full-square check.
std::int32_t CheckedBound(float n) {
  const std::int32_t bound = common::TableBound(static_cast<long double>(n) + 1.0L);
  const std::uint64_t side = static_cast<std::uint64_t>(bound) + 1;
  common::CheckTableSize(side * side, sizeof(double));
  return bound;
}

// The system gives zeroed storage a page at a time, at its first write. In a
// virtual machine each page costs microseconds that way, and threads share
// them: the 140 MB of the 2,700-node building took 0.12 s on one thread and
// 0.02 s on fourteen. Below this size one thread takes the pages as they are
// written.
constexpr std::size_t kSharedFaultBytes = std::size_t{16} << 20;

void FaultInPages(double* data, std::size_t count, int thread_count) {
  const std::size_t bytes = count * sizeof(double);
  if (thread_count < 2 || bytes < kSharedFaultBytes) return;
  const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  // Writing through volatile keeps the compiler from dropping stores whose values are never used.
  volatile char* const base = reinterpret_cast<char*>(data);
  const auto parts = static_cast<std::size_t>(thread_count);
  const std::function<bool(std::int32_t)> touch = [=](std::int32_t at) {
    const auto part = static_cast<std::size_t>(at);
    // The last part also takes the remainder of the division: 100 bytes in 3 parts would split at
    // 33 and 66, and the last would end at 100.
    const std::size_t end = part + 1 == parts ? bytes : bytes / parts * (part + 1);
    for (std::size_t b = bytes / parts * part; b < end; b += page) base[b] = 0;
    return true;
  };
  // With fewer threads than asked for, the ones there are take the parts left.
  threads::WorkTeam team(thread_count - 1, 1);
  team.Run(0, thread_count - 1, touch, [] {});
}

}  // namespace

void AugmentedSystem::CheckSize(float n) { CheckedBound(n); }

void AugmentedSystem::CreateSize(float n) {
  if (Created()) common::Raise(common::ErrorNumber::TableCreatedTwice);
  bound_ = CheckedBound(n);
  size_ = SizeOf(n);
}

// Rows hold pointers into their system's storage, so copying them as they are would tie the copy
// to the source. Each copied row gets storage of its own instead, and the arena is not duplicated.
AugmentedSystem::AugmentedSystem(const AugmentedSystem& other)
    : size_(other.size_),
      bound_(other.bound_),
      dense_(other.dense_),
      case_count_(other.case_count_),
      case_storage_(other.case_storage_) {
  rows_.resize(other.rows_.size());
  for (std::size_t e = 0; e < rows_.size(); ++e) {
    const ProfileRow& from = other.rows_[e];
    ProfileRow& to = rows_[e];
    to.rhs = from.rhs;
    if (from.case_rhs != nullptr) {
      to.case_count = from.case_count;
      // The pointer keeps its offset but is rebased onto this object's case storage, which was
      // copied in the initialiser list.
      to.case_rhs = case_storage_.data() + (from.case_rhs - other.case_storage_.data());
    }
    if (from.values == nullptr) continue;
    to.first = from.first;
    // Marking the row empty makes WidenRow allocate exactly from the source's extent, with no old
    // values to carry over.
    to.last = from.first - 1;
    to.capacity_last = from.first - 1;
    if (from.last >= from.first) {
      WidenRow(to, from.first, from.last);
      std::copy(from.values, from.values + (from.last - from.first + 1), to.values);
    }
  }
}

// The rows point into the arena and the case storage, so all of them have to change hands
// together.
void AugmentedSystem::Swap(AugmentedSystem& other) {
  std::swap(size_, other.size_);
  std::swap(bound_, other.bound_);
  std::swap(dense_, other.dense_);
  std::swap(rows_, other.rows_);
  std::swap(booking_, other.booking_);
  std::swap(arena_, other.arena_);
  std::swap(case_count_, other.case_count_);
  std::swap(case_storage_, other.case_storage_);
}

void AugmentedSystem::CreateDense(float n) {
  CreateSize(n);
  dense_.Create(size_.n + 1.0L, size_.n + 1.0L);
}

void AugmentedSystem::CreateProfile(float n, const std::vector<RowExtent>& extents,
                                    int thread_count) {
  const SystemSize size = SizeOf(n);
  // A fractional size such as 13.5 has no profile form. The test runs before anything is set, so
  // CreateDense still finds the system uncreated.
  if (std::floor(size.n) != size.n) {
    CreateDense(n);
    return;
  }
  CreateSize(n);
  rows_.resize(static_cast<std::size_t>(bound_) + 1);
  std::size_t total = 0;
  for (std::size_t e = 0; e < rows_.size() && e < extents.size(); ++e) {
    const RowExtent& x = extents[e];
    // Space is counted up to capacity_last, not just to the initial extent: first 3 with
    // capacity_last 8 takes 6 cells. Rows without an extent get none here and are given storage by
    // their first nonzero write.
    if (x.capacity_last >= x.first)
      total += static_cast<std::size_t>(x.capacity_last - x.first + 1);
  }
  booking_.Book(total, sizeof(double), sizeof(double));
  arena_.Allocate(total);
  FaultInPages(arena_.Data(), total, thread_count);
  std::size_t offset = 0;
  for (std::size_t e = 0; e < rows_.size() && e < extents.size(); ++e) {
    const RowExtent& x = extents[e];
    if (x.capacity_last < x.first) continue;
    ProfileRow& row = rows_[e];
    row.values = arena_.Data() + offset;
    row.first = x.first;
    // The row starts empty with its room reserved, so writes up to capacity_last only move last
    // and never relocate the row.
    row.last = x.first - 1;
    row.capacity_last = x.capacity_last;
    offset += static_cast<std::size_t>(x.capacity_last - x.first + 1);
  }
}

void AugmentedSystem::Checked(std::int32_t u, std::int32_t e) const {
  if (u < 0 || u > bound_ || e < 0 || e > bound_) {
    common::Raise(common::ErrorNumber::SubscriptOutOfRange);
  }
}

double AugmentedSystem::operator()(std::int32_t u, std::int32_t e) const {
  if (Dense()) return dense_(u, e);
  Checked(u, e);
  const ProfileRow& row = Row(e);
  // The right-hand side is kept outside the run; stored in it, column n + 1 would stretch every
  // row to the full width.
  return u == size_.rhs ? row.rhs : row.At(u);
}

void AugmentedSystem::Set(std::int32_t u, std::int32_t e, double value) {
  if (Dense()) {
    dense_(u, e) = value;
    return;
  }
  Checked(u, e);
  ProfileRow& row = Row(e);
  if (u == size_.rhs) {
    row.rhs = value;
    return;
  }
  // Outside the extent every entry is zero already; only its sign could differ.
  if (value == 0.0 && (u < row.first || u > row.last)) return;
  WidenRow(row, u, u);
  row.Cell(u) = value;
}

// Unlike Set, this widens the row even if the caller then stores zero. The reference holds only
// until the row is next moved by WidenRow.
double& AugmentedSystem::Cell(std::int32_t u, std::int32_t e) {
  if (Dense()) return dense_(u, e);
  Checked(u, e);
  ProfileRow& row = Row(e);
  if (u == size_.rhs) return row.rhs;
  WidenRow(row, u, u);
  return row.Cell(u);
}

void AugmentedSystem::AddCaseColumns(std::int32_t count) {
  const auto rows = static_cast<std::size_t>(bound_) + 1;
  case_count_ = count;
  case_storage_.assign(rows * static_cast<std::size_t>(count), 0.0);
  if (Dense()) return;
  for (std::size_t e = 0; e < rows_.size(); ++e) {
    rows_[e].case_count = count;
    // Row e's case values start at e times count: with 3 cases, row 2 has cells 6 to 8. CaseCell
    // computes the same place for the dense form.
    rows_[e].case_rhs = case_storage_.data() + e * static_cast<std::size_t>(count);
  }
}

double& AugmentedSystem::CaseCell(std::int32_t c, std::int32_t e) {
  if (Dense()) {
    return case_storage_[static_cast<std::size_t>(e) * static_cast<std::size_t>(case_count_) +
                         static_cast<std::size_t>(c)];
  }
  return Row(e).case_rhs[c];
}

UnknownRange AugmentedSystem::Extent(std::int32_t e) const {
  if (Dense()) return {1, size_.last};
  const ProfileRow& row = Row(e);
  // Clipping leaves out column 0 and anything past the last unknown. An empty row comes back with
  // last below first, so a loop over the range does nothing.
  return {std::max(row.first, 1), std::min(row.last, size_.last)};
}

void WidenRow(ProfileRow& row, std::int32_t lo, std::int32_t hi) {
  const bool empty = row.last < row.first;
  // Spare room lies only above last, so a lower start always moves the row, while an empty row
  // with reserved room keeps its first.
  if (row.values != nullptr && lo >= row.first && hi <= row.capacity_last) {
    row.last = std::max(row.last, hi);  // the storage beyond last is zero
    return;
  }
  const std::int32_t first = empty ? lo : std::min(row.first, lo);
  const std::int32_t last = empty ? hi : std::max(row.last, hi);
  // A moved row gets room to grow further, so that repeated widening stays cheap.
  const std::int32_t length = last - first + 1;
  // Widening 4..9 to reach 12 gives length 9 and capacity 9 + 1 + 8 = 18, so capacity_last becomes
  // 21.
  const std::int32_t capacity = length + length / 8 + 8;
  // make_unique zeroes the array, which the gap between old and new cells and the spare room rely
  // on.
  auto storage = std::make_unique<double[]>(static_cast<std::size_t>(capacity));
  if (!empty) {
    std::memcpy(storage.get() + (row.first - first), row.values,
                static_cast<std::size_t>(row.last - row.first + 1) * sizeof(double));
  }
  // This assignment frees any earlier storage of the row, so the old values must have been copied
  // by now.
  row.own = std::move(storage);
  row.values = row.own.get();
  row.first = first;
  row.last = last;
  row.capacity_last = first + capacity - 1;
}

}  // namespace analysis
