// The augmented system's own rules: its bounds and size limit in either form,
// entries outside a profile, and copies.

#include "analysis/system/augmented_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "analysis/system/sparse_stiffness.h"
#include "common/error_number.h"
#include "support/raised.h"

namespace analysis {
namespace {

using common::ErrorNumber;

// (B + 1)^2 doubles must stay within 2^31 - 1 bytes: B = 16382 is the largest
// bound. The system has B = n + 1, the structure stiffness B = n, so 2,730
// nodes (n = 16,380) fit both and 2,731 nodes fit neither; n = 16,382 fits the
// stiffness but not the system. Neither form allocates the dense table to find
// out.
TEST(AugmentedSystemSize, LimitsAsTheDenseTables) {
  const struct {
    const char* name;
    float n;
    bool system_fits, stiffness_fits;
  } cases[] = {
      {"2,730 nodes", 16380.0f, true, true},
      {"n = 16,381", 16381.0f, true, true},
      {"n = 16,382", 16382.0f, false, true},
      {"2,731 nodes", 16386.0f, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AugmentedSystem s;
    if (c.system_fits) {
      EXPECT_NO_THROW(s.CreateProfile(c.n));
      EXPECT_EQ(s.Bound(), static_cast<int>(c.n) + 1);
    } else {
      EXPECT_EQ(support::Raised([&] { s.CreateProfile(c.n); }), ErrorNumber::SubscriptOutOfRange);
      AugmentedSystem dense;
      EXPECT_EQ(support::Raised([&] { dense.CreateDense(c.n); }), ErrorNumber::SubscriptOutOfRange);
    }
    SparseStiffness k;
    if (c.stiffness_fits) {
      EXPECT_NO_THROW(k.Create(static_cast<long double>(c.n)));
    } else {
      EXPECT_EQ(support::Raised([&] { k.Create(static_cast<long double>(c.n)); }),
                ErrorNumber::SubscriptOutOfRange);
    }
  }
  AugmentedSystem negative;
  EXPECT_EQ(support::Raised([&] { negative.CreateProfile(-6.0f); }), ErrorNumber::InvalidArgument);
}

TEST(AugmentedSystemEntries, ProfileHoldsZeroOutsideAndChecksSubscripts) {
  AugmentedSystem s;
  s.CreateProfile(6, {{}, {1, 2}, {1, 3}});
  EXPECT_FALSE(s.Dense());
  s.Set(2, 1, 4.0);
  s.Set(6, 1, -1.0);  // beyond the capacity: the row moves
  s.Set(7, 1, 9.0);   // the right-hand side
  s.Cell(5, 3) = 2.5;
  EXPECT_EQ(s(2, 1), 4.0);
  EXPECT_EQ(s(3, 1), 0.0);
  EXPECT_EQ(s(6, 1), -1.0);
  EXPECT_EQ(s.Solution(1), 9.0);
  EXPECT_EQ(s(5, 3), 2.5);
  EXPECT_EQ(s(1, 4), 0.0);
  EXPECT_LE(s.Extent(1).first, 2);  // the storage may start before the first value
  EXPECT_EQ(s.Extent(1).last, 6);
  for (const auto& [u, e] : std::vector<std::pair<int, int>>{{8, 1}, {1, 8}, {-1, 1}, {1, -1}}) {
    SCOPED_TRACE(std::to_string(u) + ", " + std::to_string(e));
    EXPECT_EQ(support::Raised([&, u = u, e = e] { (void)s(u, e); }),
              ErrorNumber::SubscriptOutOfRange);
    EXPECT_EQ(support::Raised([&, u = u, e = e] { s.Set(u, e, 1.0); }),
              ErrorNumber::SubscriptOutOfRange);
  }
  // A copy is deep: changing it leaves the original alone.
  AugmentedSystem copy = s;
  copy.Set(2, 1, 8.0);
  EXPECT_EQ(s(2, 1), 4.0);
  EXPECT_EQ(copy(2, 1), 8.0);
  EXPECT_EQ(copy(6, 1), -1.0);
}

// A fractional n keeps the dense form: its loops and its right-hand side's
// position (n + 1 rounded) do not fit a profile.
TEST(AugmentedSystemEntries, FractionalSizeIsDense) {
  AugmentedSystem s;
  s.CreateProfile(13.8f);
  EXPECT_TRUE(s.Dense());
  EXPECT_EQ(s.Bound(), 15);
  EXPECT_EQ(s.Size().last, 13);
  EXPECT_EQ(s.Size().rhs, 15);
}

// A profile of some 40 MB has its pages brought in on several threads: every
// entry reads zero, and each equation holds what is written to it, on one
// thread and on three (an odd share of the pages).
TEST(AugmentedSystemEntries, LargeProfileOnThreadsStartsZero) {
  constexpr int kN = 2400;
  constexpr int kWidth = 2000;
  std::vector<RowExtent> extents(kN + 2);
  for (int e = 1; e <= kN; ++e)
    extents[e] = {std::max(1, e - kWidth / 2), std::min(kN, e + kWidth / 2)};
  for (const int threads : {1, 3}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    AugmentedSystem s;
    s.CreateProfile(kN, extents, threads);
    int nonzero = 0;
    for (int e = 1; e <= kN; e += 7) {
      const int last = extents[static_cast<std::size_t>(e)].capacity_last;
      s.Set(last, e, e + 0.5);
      for (int u = extents[static_cast<std::size_t>(e)].first; u < last; ++u)
        nonzero += s(u, e) != 0;
    }
    EXPECT_EQ(nonzero, 0);
    for (int e = 1; e <= kN; e += 7) {
      EXPECT_EQ(s(extents[static_cast<std::size_t>(e)].capacity_last, e), e + 0.5)
          << "equation " << e;
    }
  }
}

}  // namespace
}  // namespace analysis
