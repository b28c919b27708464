/*
 * Keeps a square matrix by rows that hold only the cells named beforehand, sorted by column in one
 * shared array. Create comes first, then AddClique for each group of coupled unknowns, then
 * FinishPattern, which lays out the rows and zeroes the values. After that, Add sums into cells
 * and reading gives 0 for a cell outside the pattern.
 */
#include "analysis/sparse_stiffness.h"

#include <algorithm>
#include <cassert>

#include "common/arithmetic.h"
#include "common/error_number.h"
#include "common/table.h"

namespace analysis {

void SparseStiffness::Create(long double bound) {
  if (Created()) common::Raise(common::ErrorNumber::TableCreatedTwice);
  const std::int32_t b = common::TableBound(bound);
  const std::uint64_t side = static_cast<std::uint64_t>(b) + 1;
  // The check covers the full square of doubles, although only the pattern gets storage.
  common::CheckTableSize(side * side, sizeof(double));
  bound_ = b;
  pending_.assign(static_cast<std::size_t>(b) + 1, {});
  start_.assign(static_cast<std::size_t>(b) + 2, 0);
}

void SparseStiffness::AddClique(const std::int32_t* dofs, int count) {
  for (int p = 0; p < count; ++p) {
    const std::int32_t a = dofs[p];
    // An unknown outside 0..bound is left out without raising; Find raises when such a subscript
    // is used.
    if (a < 0 || a > bound_) continue;
    std::vector<std::int32_t>& row = pending_[static_cast<std::size_t>(a)];
    for (int q = 0; q < count; ++q) {
      if (dofs[q] >= 0 && dofs[q] <= bound_) row.push_back(dofs[q]);
    }
  }
}

void SparseStiffness::FinishPattern() {
  std::int64_t total = 0;
  for (std::size_t a = 0; a < pending_.size(); ++a) {
    std::vector<std::int32_t>& row = pending_[a];
    std::sort(row.begin(), row.end());
    // Cliques {1, 2} and {2, 3} leave row 2 as 1, 2, 2, 3, which becomes 1, 2, 3; Find's binary
    // search needs this order.
    row.erase(std::unique(row.begin(), row.end()), row.end());
    start_[a] = total;
    total += static_cast<std::int64_t>(row.size());
  }
  start_[pending_.size()] = total;
  column_.clear();
  column_.reserve(static_cast<std::size_t>(total));
  for (std::vector<std::int32_t>& row : pending_) {
    column_.insert(column_.end(), row.begin(), row.end());
    // Swapping with an empty vector frees each row once copied, so the pattern is not held twice
    // in full.
    std::vector<std::int32_t>().swap(row);
  }
  pending_.clear();
  value_.assign(static_cast<std::size_t>(total), 0.0);
}

std::int64_t SparseStiffness::Find(std::int32_t a, std::int32_t b) const {
  if (a < 0 || a > bound_ || b < 0 || b > bound_) {
    common::Raise(common::ErrorNumber::SubscriptOutOfRange);
  }
  const std::int32_t* const begin = column_.data() + start_[static_cast<std::size_t>(a)];
  const std::int32_t* const end = column_.data() + start_[static_cast<std::size_t>(a) + 1];
  const std::int32_t* const at = std::lower_bound(begin, end, b);
  if (at == end || *at != b) return -1;
  return at - column_.data();
}

void SparseStiffness::Add(std::int32_t a, std::int32_t b, double value) {
  const std::int64_t at = Find(a, b);
  assert(at >= 0);
  double& cell = value_[static_cast<std::size_t>(at)];
  cell = common::StoreDouble(static_cast<long double>(cell) + static_cast<long double>(value));
}

double SparseStiffness::operator()(std::int32_t a, std::int32_t b) const {
  const std::int64_t at = Find(a, b);
  return at < 0 ? 0.0 : value_[static_cast<std::size_t>(at)];
}

}  // namespace analysis
