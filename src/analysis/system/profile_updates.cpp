#include "analysis/system/profile_updates.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/arithmetic.h"
#include "common/error_number.h"
#include "threads/cpus.h"

namespace analysis {

namespace {

constexpr std::uint64_t kExponentBits = 0x7ff0000000000000u;

// Whether none of values[0..count) is an infinity or NaN, whose exponent bits
// are all ones. Two values at a time in SSE2 integer registers (no arithmetic
// on the values), one at a time elsewhere.
bool AllFinite(const double* values, std::int32_t count) {
  std::int32_t i = 0;
  std::uint64_t seen = 0;
#if defined(__SSE2__)
  const __m128i exponent = _mm_set1_epi64x(static_cast<long long>(kExponentBits));
  __m128i all_ones = _mm_setzero_si128();
  for (; i + 1 < count; i += 2) {
    const __m128i bits = _mm_loadu_si128(reinterpret_cast<const __m128i*>(values + i));
    all_ones = _mm_or_si128(all_ones, _mm_cmpeq_epi32(_mm_and_si128(bits, exponent), exponent));
  }
  // Only the upper half of each lane holds exponent bits; the lower half of the
  // mask is zero, so it compares equal whatever the value.
  seen = static_cast<std::uint64_t>(_mm_movemask_epi8(_mm_and_si128(all_ones, exponent)));
#endif
  for (; i < count; ++i) {
    std::uint64_t bits;
    std::memcpy(&bits, values + i, sizeof bits);
    seen |= (bits & kExponentBits) == kExponentBits ? 1 : 0;
  }
  return seen == 0;
}

}  // namespace

bool UpdateRowValues(ProfileRow& row, const ProfileRow& pivot_row, std::int32_t u,
                     long double pivot) {
  if (u < row.first || u > row.last) return true;
  const double f = static_cast<double>(static_cast<long double>(row.Cell(u)) / pivot);
  if (!std::isfinite(f)) return false;
  if (f == 0.0) return true;
  const long double factor = static_cast<long double>(f);
  const std::int32_t last = pivot_row.last;
  if (last > row.last) WidenRow(row, u, last);
  double* const target = row.values + (u - row.first);
  const double* const source = pivot_row.values + (u - pivot_row.first);
  const std::int32_t count = last - u + 1;
  // Four entries a pass keep the loop's counting small beside its x87 work;
  // each entry still gets its own product, difference and rounding.
  const auto update = [&](std::int32_t i) {
    target[i] = static_cast<double>(static_cast<long double>(target[i]) -
                                    factor * static_cast<long double>(source[i]));
  };
  std::int32_t i = 0;
  for (; i + 3 < count; i += 4) {
    update(i);
    update(i + 1);
    update(i + 2);
    update(i + 3);
  }
  for (; i < count; ++i) update(i);
  row.rhs = static_cast<double>(static_cast<long double>(row.rhs) -
                                factor * static_cast<long double>(pivot_row.rhs));
  for (std::int32_t c = 0; c < row.case_count; ++c) {
    row.case_rhs[c] = static_cast<double>(static_cast<long double>(row.case_rhs[c]) -
                                          factor * static_cast<long double>(pivot_row.case_rhs[c]));
  }
  return true;
}

bool RowIsFinite(const ProfileRow& row) {
  return AllFinite(row.values, row.last - row.first + 1) && std::isfinite(row.rhs);
}

bool RowPartIsFinite(const ProfileRow& row, std::int32_t from, std::int32_t to) {
  const std::int32_t lo = std::max(from, row.first);
  const std::int32_t hi = std::min(to, row.last);
  return (hi < lo || AllFinite(row.values + (lo - row.first), hi - lo + 1)) &&
         std::isfinite(row.rhs);
}

bool UpdateRow(ProfileRow& row, const ProfileRow& pivot_row, std::int32_t u, long double pivot) {
  return UpdateRowValues(row, pivot_row, u, pivot) && RowIsFinite(row);
}

namespace {

// Each later equation is read once a block: 32 pivots halve that traffic
// against 16 and keep the serial part of a block small beside the shared one.
constexpr std::int32_t kRun = 32;

// Rows per claim: enough to keep the team's shared counter cold, few enough
// that the last claims of a range spread evenly.
constexpr int kRowsPerClaim = 4;

// How many threads a block of the system's typical width keeps busy with at
// least `per_thread` updates each: a block of kRun pivots updates about w
// later equations over w unknowns, w the mean reach of an equation beyond its
// diagonal. Elimination widens a profile by little, so the width before it
// stands for the whole solve.
int UsefulThreads(const AugmentedSystem& s, std::int64_t per_thread) {
  if (per_thread <= 0) return std::numeric_limits<int>::max();
  const std::int32_t n = s.Size().last;
  std::int64_t reach = 0;
  for (std::int32_t e = 1; e <= n; ++e) reach += std::max(0, s.Row(e).last - e + 1);
  const std::int64_t width = reach / std::max(1, n);
  const std::int64_t block = std::int64_t{kRun} * width * width;
  return static_cast<int>(std::clamp<std::int64_t>(block / per_thread, 1, 1 << 15));
}

}  // namespace

ProfileUpdates::ProfileUpdates(AugmentedSystem& s, PhasePoll& poll, const SolverOptions& options)
    : s_(s), poll_(poll), n_(s.Size().last), updates_per_thread_(options.updates_per_thread) {
  if (n_ < options.threaded_from) return;
  const int thread_count =
      std::min(threads::ThreadCount(options.threads), UsefulThreads(s, updates_per_thread_));
  if (thread_count < 2) return;
  team_ = std::make_unique<threads::WorkTeam>(thread_count - 1, kRowsPerClaim, options.cpu_share);
  if (team_->Workers() == 0) team_.reset();  // no thread to be had: the calling thread alone
}

ProfileUpdates::~ProfileUpdates() = default;

void ProfileUpdates::Eliminate(std::int32_t u, std::int32_t e,
                               const std::vector<std::int32_t>& reach) {
  poll_.Step();
  const ProfileRow& pivot_row = s_.Row(e);
  const double pivot = pivot_row.At(u);
  if (pivot == 0.0) {
    if (e < n_) common::Divide(static_cast<long double>(s_.Row(e + 1).At(u)), 0.0L);
    return;
  }
  const std::int32_t end = std::min(n_, reach[static_cast<std::size_t>(u)]);
  for (std::int32_t j = e + 1; j <= end; ++j) {
    if (!UpdateRow(s_.Row(j), pivot_row, u, static_cast<long double>(pivot))) {
      common::Raise(common::ErrorNumber::Overflow);
    }
  }
}

// The pivots first update the block's own equations, one pivot after the other
// (each must be non-zero when its turn comes, as the pivot test asks).
ProfileUpdates::Panel ProfileUpdates::RunPanel(std::int32_t e,
                                               const std::vector<std::int32_t>& reach) {
  const std::int32_t block_last = std::min(n_, e + kRun - 1);
  std::int32_t pivots = 0;
  for (std::int32_t p = e; p <= block_last; ++p) {
    if (p > e && s_.Row(p).At(p) == 0.0) break;
    poll_.Step();
    const ProfileRow& pivot_row = s_.Row(p);
    const long double pivot = static_cast<long double>(pivot_row.At(p));
    const std::int32_t end = std::min(block_last, reach[static_cast<std::size_t>(p)]);
    for (std::int32_t j = p + 1; j <= end; ++j) {
      if (!UpdateRowValues(s_.Row(j), pivot_row, p, pivot)) {
        common::Raise(common::ErrorNumber::Overflow);
      }
    }
    ++pivots;
  }
  for (std::int32_t j = e + 1; j <= block_last; ++j) {
    if (!RowIsFinite(s_.Row(j))) common::Raise(common::ErrorNumber::Overflow);
  }
  return {e, pivots, block_last};
}

// A run of up to kRun pivots on the diagonal is taken as one block: its panel
// brings the block's own equations up to date, then every later equation that
// one of its pivots reaches applies them in their order. Each entry thus sees
// the same updates in the same order as with one pivot at a time, and the later
// equations, independent of each other, can be shared out. While they are,
// the calling thread runs the next block's panel as soon as the equations it
// reads have their updates (when the block is whole and a next one can
// follow); that panel does what the next call would do first, in the same order.
std::int32_t ProfileUpdates::EliminateDiagonalRun(std::int32_t e,
                                                  const std::vector<std::int32_t>& reach) {
  const Panel panel = next_panel_.e == e ? next_panel_ : RunPanel(e, reach);
  next_panel_ = {};
  const std::int32_t pivots = panel.pivots;
  const std::int32_t block_last = panel.block_last;
  const std::int32_t last_pivot = e + pivots - 1;
  const std::int32_t end = std::min(n_, reach[static_cast<std::size_t>(last_pivot)]);
  // The block's updates store only into unknowns e..the farthest last
  // coefficient of its pivot equations; every other stored value was finite
  // when it was stored.
  std::int32_t touched_last = e;
  for (std::int32_t p = e; p <= last_pivot; ++p) {
    touched_last = std::max(touched_last, s_.Row(p).last);
  }
  const auto apply = [&](std::int32_t j) {
    ProfileRow& row = s_.Row(j);
    for (std::int32_t p = e; p <= last_pivot; ++p) {
      const ProfileRow& pivot_row = s_.Row(p);
      const auto pivot = static_cast<long double>(pivot_row.At(p));
      if (!UpdateRowValues(row, pivot_row, p, pivot)) return false;
    }
    return RowPartIsFinite(row, e, touched_last);
  };
  const std::int64_t updates =
      std::int64_t{end - block_last} * pivots * (s_.Row(last_pivot).last - last_pivot + 1);
  bool finite = true;
  if (team_ && updates >= 2 * updates_per_thread_) {
    const std::int32_t next = block_last + 1;
    const threads::LeadTask lead{std::min(n_, block_last + kRun), [&] {
                                   if (s_.Row(next).At(next) != 0.0)
                                     next_panel_ = RunPanel(next, reach);
                                 }};
    const bool ahead = last_pivot == block_last && next <= n_;
    // The calling thread's looks come a chunk of rows or a short wait apart, too
    // seldom for CheckMessages' count of calls: each looks at the clock.
    finite = team_->Run(
        block_last + 1, end, apply, [this] { poll_.Now(); }, ahead ? &lead : nullptr);
  } else {
    for (std::int32_t j = block_last + 1; j <= end && finite; ++j) {
      finite = apply(j);
      poll_.Step();
    }
  }
  if (!finite) common::Raise(common::ErrorNumber::Overflow);
  return pivots;
}

void ProfileUpdates::StartSweep() { next_panel_ = {}; }

}  // namespace analysis
