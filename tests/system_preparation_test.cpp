#include "analysis/system/system_preparation.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

#include "analysis/reference/dense_preparation.h"
#include "analysis/reference/dense_stiffness.h"
#include "analysis/system/assembly.h"
#include "analysis/system/solver.h"
#include "common/error_number.h"
#include "support/phase_polls.h"
#include "support/raised.h"

namespace analysis {
namespace {

// The dense table as the sparse form holds it: every cell in the pattern.
SparseStiffness SparseFrom(const GlobalStiffnessTable& dense) {
  SparseStiffness sparse;
  sparse.Create(dense.Bound());
  std::vector<std::int32_t> all;
  for (std::int32_t d = 0; d <= dense.Bound(); ++d) all.push_back(d);
  sparse.AddClique(all.data(), static_cast<int>(all.size()));
  sparse.FinishPattern();
  for (std::int32_t a = 0; a <= dense.Bound(); ++a) {
    for (std::int32_t b = 0; b <= dense.Bound(); ++b) sparse.Add(a, b, dense(a, b));
  }
  return sparse;
}

// Prepares s from k in the form under test: Stiffness is StructureStiffness (the
// sparse form, filled from the dense table) or DenseStructureStiffness.
template <class Stiffness>
void PrepareIn(const FrameModel& model, DenseStructureStiffness& k, AugmentedSystem& s,
               PhasePoll& poll) {
  if constexpr (std::is_same_v<Stiffness, StructureStiffness>) {
    StructureStiffness sparse;
    sparse.GlobalStiffness = SparseFrom(k.GlobalStiffness);
    PrepareSystem(model, sparse, s, poll);
  } else {
    PrepareSystem(model, k, s, poll);
  }
}

template <class Stiffness>
class SystemPreparationTest : public ::testing::Test {};
using StiffnessForms = ::testing::Types<StructureStiffness, DenseStructureStiffness>;
TYPED_TEST_SUITE(SystemPreparationTest, StiffnessForms);

// A model of `nodes` nodes with load and restraint tables, and a GlobalStiffness
// whose entry (a, b) is 1000 a + b: no zero coefficient, and no symmetry, so a
// transposed copy shows.
template <class Stiffness>
struct Prepared {
  explicit Prepared(int nodes) {
    model.node_count = static_cast<float>(nodes);
    for (auto& t : model.load) t.Create(nodes);
    for (auto& t : model.restraint) t.Create(nodes);
    n = 6 * nodes;
    k.GlobalStiffness.Create(n);
    for (int a = 1; a <= n; ++a) {
      for (int b = 1; b <= n; ++b) k.GlobalStiffness(a, b) = 1000.0 * a + b;
    }
  }
  void Prepare() { PrepareIn<Stiffness>(model, k, s, poll); }

  FrameModel model;
  DenseStructureStiffness k;
  AugmentedSystem s;
  support::QuietPoll poll;
  int n = 0;
};

// 13 nodes give n = 78, more than one tile of the copy in each direction.
TYPED_TEST(SystemPreparationTest, CopiesCoefficientsUnknownFirstAndLoadsAsRightHandSide) {
  Prepared<TypeParam> t(13);
  t.model.load[2](4) = -2.5f;  // Fz at node 4: unknown 21
  t.model.load[5](13) = 7;     // Mz at node 13: unknown 78
  t.model.load[0](0) = 99;     // node 0 has no degree of freedom
  t.Prepare();
  ASSERT_EQ(t.s.Bound(), t.n + 1);
  for (int e = 1; e <= t.n; ++e) {
    for (int u = 1; u <= t.n; ++u) {
      ASSERT_EQ(t.s(u, e), 1000.0 * u + e) << "unknown " << u << ", equation " << e;
    }
    const double rhs = e == 21 ? -2.5 : e == 78 ? 7.0 : 0.0;
    EXPECT_EQ(t.s(t.n + 1, e), rhs) << e;
  }
  for (int u = 0; u <= t.n + 1; ++u) EXPECT_EQ(t.s(u, t.n + 1), 0) << u;
}

// Every non-zero flag restrains: the row and column are cleared, the diagonal is
// 1 and the right-hand side 0 even where a load was given, so the displacement is
// exactly 0 and the load goes into the support.
TYPED_TEST(SystemPreparationTest, RestrainedDegreesOfFreedomGetUnitEquationsWithZeroLoad) {
  Prepared<TypeParam> t(3);
  const float flags[6] = {1, 0, 2, -1, 0, 0.5f};
  for (int c = 0; c < 6; ++c) {
    t.model.restraint[static_cast<std::size_t>(c)](2) = flags[c];
    t.model.load[static_cast<std::size_t>(c)](2) = 10.0f + static_cast<float>(c);
  }
  t.Prepare();
  const std::vector<int> restrained = {7, 9, 10, 12};
  const auto is_restrained = [&](int d) {
    return std::find(restrained.begin(), restrained.end(), d) != restrained.end();
  };
  for (int e = 1; e <= t.n; ++e) {
    for (int u = 1; u <= t.n; ++u) {
      double want = 1000.0 * u + e;
      if (is_restrained(u) || is_restrained(e)) want = u == e ? 1 : 0;
      ASSERT_EQ(t.s(u, e), want) << "unknown " << u << ", equation " << e;
    }
  }
  EXPECT_EQ(t.s(t.n + 1, 7), 0);
  EXPECT_EQ(t.s(t.n + 1, 12), 0);
  EXPECT_EQ(t.s(t.n + 1, 8), 11);  // free: its load stays
  EXPECT_EQ(t.s(t.n + 1, 11), 14);
}

TYPED_TEST(SystemPreparationTest, EmptyEquationWithoutLoadGetsUnitDiagonal) {
  Prepared<TypeParam> t(2);
  for (int b = 1; b <= t.n; ++b) {
    t.k.GlobalStiffness(5, b) = 0;
    t.k.GlobalStiffness(b, 5) = 0;
  }
  t.Prepare();
  EXPECT_EQ(t.s(5, 5), 1);
  EXPECT_EQ(t.s(4, 5), 0);
  EXPECT_EQ(t.s(5, 4), 0);
  EXPECT_EQ(t.s(t.n + 1, 5), 0);
}

// A load where nothing resists it has no solution: the message box of the
// solvability test, then the end of the run, before the solver sees the system.
TYPED_TEST(SystemPreparationTest, EmptyEquationWithLoadFailsSolvability) {
  Prepared<TypeParam> t(2);
  for (int b = 1; b <= t.n; ++b) {
    t.k.GlobalStiffness(b, 10) = 0;  // unknown 10 in no equation
    t.k.GlobalStiffness(10, b) = 0;
  }
  t.model.load[3](2) = 0.25f;  // Mx at node 2: unknown 10
  // The main procedure's trap shows "解が存在しません" for it.
  EXPECT_THROW(t.Prepare(), NoSolution);
}

// A restrained degree of freedom is never an empty equation, whatever its load.
TYPED_TEST(SystemPreparationTest, LoadOnRestrainedUnusedNodeIsNoFailure) {
  Prepared<TypeParam> t(2);
  for (int b = 1; b <= t.n; ++b) {
    t.k.GlobalStiffness(b, 10) = 0;
    t.k.GlobalStiffness(10, b) = 0;
  }
  t.model.load[3](2) = 0.25f;
  t.model.restraint[3](2) = 1;
  t.Prepare();
  EXPECT_EQ(t.s(10, 10), 1);
  EXPECT_EQ(t.s(t.n + 1, 10), 0);
}

// A node count of 0.5 still visits node 1 (the first pass) but gives n = 3
// unknowns only: node 1's fourth unknown lies outside the tables, error 9.
TYPED_TEST(SystemPreparationTest, FractionalNodeCountBelowOneIsAnIndexError) {
  FrameModel small;
  small.node_count = 0.5f;
  for (auto& table : small.load) table.Create(1);
  for (auto& table : small.restraint) table.Create(1);
  DenseStructureStiffness k;
  k.GlobalStiffness.Create(3);
  AugmentedSystem s;
  support::QuietPoll poll;
  EXPECT_EQ(support::Raised([&] { PrepareIn<TypeParam>(small, k, s, poll); }),
            common::ErrorNumber::SubscriptOutOfRange);
}

// A node count of 2.5 gives tables up to node 3 but n = 15 and a node loop over
// nodes 1 and 2 only: node 3's load is never read, and its unknowns 13..15, which
// no member stiffens, get unit equations with a zero right-hand side.
TYPED_TEST(SystemPreparationTest, FractionalNodeCountVisitsWholeNodesOnly) {
  FrameModel model;
  model.node_count = 2.5f;
  for (auto& table : model.load) table.Create(2.5L);
  for (auto& table : model.restraint) table.Create(2.5L);
  model.load[0](3) = 4;
  model.load[1](2) = 3;
  DenseStructureStiffness k;
  k.GlobalStiffness.Create(15);
  for (int a = 1; a <= 12; ++a) {
    for (int b = 1; b <= 12; ++b) k.GlobalStiffness(a, b) = 1000.0 * a + b;
  }
  AugmentedSystem s;
  support::QuietPoll poll;
  PrepareIn<TypeParam>(model, k, s, poll);
  ASSERT_EQ(s.Bound(), 16);
  EXPECT_EQ(s(16, 8), 3);
  for (int e = 13; e <= 15; ++e) {
    SCOPED_TRACE(e);
    EXPECT_EQ(s(16, e), 0);
    for (int u = 1; u <= 15; ++u) EXPECT_EQ(s(u, e), u == e ? 1 : 0) << u;
  }
}

}  // namespace
}  // namespace analysis
