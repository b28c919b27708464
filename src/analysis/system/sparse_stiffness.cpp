/*
 * Builds a square table in compressed rows and then adds to its cells. Create must come first;
 * AddClique then collects lists of subscripts, and FinishPattern turns them into sorted,
 * duplicate-free columns with a zero value each. From then on an index into column_ is also the
 * index of its value, so a place found once can be added to again without a search.
 */
#include "analysis/system/sparse_stiffness.h"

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
  common::CheckTableSize(side * side, sizeof(double));
  // Set only after the checks above, since Created() reads it.
  bound_ = b;
  size_ = SizeOf(static_cast<float>(bound));
  // One entry per row 0..b plus an end mark, so row a always ends at start_[a + 1].
  start_.assign(static_cast<std::size_t>(b) + 2, 0);
}

void SparseStiffness::AddClique(const std::int32_t* dofs, int count) {
  const std::size_t at = cliques_.size();
  cliques_.push_back(0);
  for (int p = 0; p < count; ++p) {
    if (dofs[p] >= 0 && dofs[p] <= bound_) cliques_.push_back(dofs[p]);
  }
  // The count is known only once out-of-range subscripts are dropped: with bound 5, the list 2, 7,
  // 4 is stored as 2, 2, 4.
  cliques_[at] = static_cast<std::int32_t>(cliques_.size() - at - 1);
}

// Every row's cells are gathered into one array first (counted, then placed,
// duplicates and all), then each row is sorted and its duplicates dropped in
// place: no row grows a vector of its own.
void SparseStiffness::FinishPattern() {
  const auto for_each_clique = [this](auto&& visit) {
    for (std::size_t at = 0; at < cliques_.size();
         at += 1 + static_cast<std::size_t>(cliques_[at])) {
      visit(cliques_.data() + at + 1, static_cast<std::size_t>(cliques_[at]));
    }
  };
  // Counts go one slot up so that the running sum yields row starts. With B = 2 and cliques {0, 1}
  // and {1, 2}, start_ becomes 0, 2, 6, 8, and 0, 2, 5, 7 once duplicates are dropped.
  for_each_clique([this](const std::int32_t* dofs, std::size_t count) {
    for (std::size_t p = 0; p < count; ++p) {
      start_[static_cast<std::size_t>(dofs[p]) + 1] += static_cast<std::int64_t>(count);
    }
  });
  for (std::size_t a = 1; a < start_.size(); ++a) start_[a] += start_[a - 1];
  column_.assign(static_cast<std::size_t>(start_.back()), 0);
  std::vector<std::int64_t> next(start_.begin(), start_.end() - 1);
  for_each_clique([&](const std::int32_t* dofs, std::size_t count) {
    for (std::size_t p = 0; p < count; ++p) {
      std::int64_t& place = next[static_cast<std::size_t>(dofs[p])];
      std::copy(dofs, dofs + count, column_.begin() + place);
      place += static_cast<std::int64_t>(count);
    }
  });
  // The swap releases the memory, which clear() would not.
  std::vector<std::int32_t>().swap(cliques_);
  const auto row = [this](std::int64_t at) { return column_.begin() + at; };
  std::int64_t kept = 0;
  // Carries the row's old start along, because start_[a] is overwritten with the compacted one.
  std::int64_t begin = start_[0];
  for (std::size_t a = 0; a + 1 < start_.size(); ++a) {
    const std::int64_t end = start_[a + 1];
    std::sort(row(begin), row(end));
    const auto unique_end = std::unique(row(begin), row(end));
    start_[a] = kept;
    kept = std::move(row(begin), unique_end, row(kept)) - column_.begin();
    begin = end;
  }
  start_.back() = kept;
  column_.resize(static_cast<std::size_t>(kept));
  column_.shrink_to_fit();
  value_.assign(static_cast<std::size_t>(kept), 0.0);
}

std::int64_t SparseStiffness::Find(std::int32_t a, std::int32_t b) const {
  if (a < 0 || a > bound_ || b < 0 || b > bound_) {
    common::Raise(common::ErrorNumber::SubscriptOutOfRange);
  }
  const std::int32_t* const begin = column_.data() + start_[static_cast<std::size_t>(a)];
  const std::int32_t* const end = column_.data() + start_[static_cast<std::size_t>(a) + 1];
  const std::int32_t* const at = std::lower_bound(begin, end, b);
  // A valid cell outside the pattern gives -1, which operator() reads as zero.
  if (at == end || *at != b) return -1;
  return at - column_.data();
}

void SparseStiffness::Add(std::int32_t a, std::int32_t b, double value) {
  AddAt(Find(a, b), value);
}

void SparseStiffness::AddAt(std::int64_t at, double value) {
  assert(at >= 0);
  double& cell = value_[static_cast<std::size_t>(at)];
  cell = common::StoreDouble(static_cast<long double>(cell) + static_cast<long double>(value));
}

double SparseStiffness::operator()(std::int32_t a, std::int32_t b) const {
  const std::int64_t at = Find(a, b);
  return at < 0 ? 0.0 : value_[static_cast<std::size_t>(at)];
}

}  // namespace analysis
