// The solve of several load cases at once against two references: the dense
// form with its case columns, and one solve per case with that case alone as
// the right-hand side. Every entry, rank, overflow and error must be the same,
// bit for bit (a negative zero read as zero).

#include "analysis/system/case_solver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "analysis/channels.h"
#include "analysis/model/model_reader.h"
#include "analysis/reference/dense_case_solver.h"
#include "analysis/solve.h"
#include "analysis/system/assembly.h"
#include "analysis/system/augmented_system.h"
#include "analysis/system/solver.h"
#include "analysis/system/system_preparation.h"
#include "common/error_number.h"
#include "support/frame_model_text.h"
#include "support/phase_polls.h"
#include "support/prepared_system.h"
#include "support/raised.h"
#include "support/scratch_directory.h"
#include "textio/text_file.h"

namespace analysis {
namespace {

constexpr int kThreadCounts[] = {1, 2, 8};

// n equations: coefficients (e - 1) * n + (u - 1), and the case right-hand
// sides, case c of equation e at c * n + (e - 1).
struct CaseMatrix {
  int n = 0;
  int cases = 0;
  std::vector<double> a;
  std::vector<double> b;
  double& A(int u, int e) { return a[static_cast<std::size_t>((e - 1) * n + (u - 1))]; }
  double& B(int c, int e) { return b[static_cast<std::size_t>(c * n + (e - 1))]; }
};

CaseMatrix Zero(int n, int cases) {
  return {n, cases, std::vector<double>(static_cast<std::size_t>(n * n), 0.0),
          std::vector<double>(static_cast<std::size_t>(n * cases), 0.0)};
}

// The coefficients into s; the right-hand side S(n + 1, e) stays zero.
void FillCoefficients(CaseMatrix& m, AugmentedSystem& s) {
  for (int e = 1; e <= m.n; ++e) {
    for (int u = 1; u <= m.n; ++u) {
      if (m.A(u, e) != 0.0) s.Set(u, e, m.A(u, e));
    }
  }
}

void FillCases(CaseMatrix& m, AugmentedSystem& s) {
  s.AddCaseColumns(m.cases);
  for (int c = 0; c < m.cases; ++c) {
    for (int e = 1; e <= m.n; ++e) s.CaseCell(c, e) = m.B(c, e);
  }
}

struct MultiOutcome {
  std::optional<common::ErrorNumber> error;
  std::vector<CaseOutcome> cases;
};

MultiOutcome RunCases(AugmentedSystem& s, const SolverOptions& options) {
  support::QuietPoll poll;
  MultiOutcome outcome;
  outcome.error = support::ErrorOf([&] { outcome.cases = SolveCases(s, poll, options); });
  return outcome;
}

bool SameBits(double a, double b) {
  a = a == 0.0 ? 0.0 : a;
  b = b == 0.0 ? 0.0 : b;
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// One case alone, by the single-case dense solver: its solution or its error.
struct Single {
  std::optional<common::ErrorNumber> error;
  Ranks ranks;
  std::vector<double> solution;  // S(n + 1, e), e = 1..n
};

Single SolveAlone(CaseMatrix& m, int c) {
  AugmentedSystem s;
  s.CreateDense(static_cast<float>(m.n));
  FillCoefficients(m, s);
  for (int e = 1; e <= m.n; ++e) s.Set(m.n + 1, e, m.B(c, e));
  support::QuietPoll poll;
  Single single;
  single.error = support::ErrorOf([&] { single.ranks = Solve(s, poll); });
  if (single.error) return single;
  for (int e = 1; e <= m.n; ++e) single.solution.push_back(s(m.n + 1, e));
  return single;
}

// The case solver on the profile form (each thread count) against the dense
// form with case columns, entry by entry; and each case against its solve
// alone.
void ExpectCasesAsReferences(CaseMatrix m) {
  AugmentedSystem dense, profile;
  dense.CreateDense(static_cast<float>(m.n));
  profile.CreateProfile(static_cast<float>(m.n));
  FillCoefficients(m, dense);
  FillCoefficients(m, profile);
  FillCases(m, dense);
  FillCases(m, profile);
  const MultiOutcome want = RunCases(dense, {});

  for (int c = 0; c < m.cases; ++c) {
    SCOPED_TRACE("case " + std::to_string(c));
    const Single alone = SolveAlone(m, c);
    if (alone.error == common::ErrorNumber::Overflow && !want.error) {
      // The case's own values overflowed: only that case fails.
      EXPECT_TRUE(want.cases[static_cast<std::size_t>(c)].overflow);
      continue;
    }
    ASSERT_EQ(want.error, alone.error);
    if (want.error) continue;
    const CaseOutcome& got = want.cases[static_cast<std::size_t>(c)];
    EXPECT_FALSE(got.overflow);
    EXPECT_EQ(got.ranks.rank, alone.ranks.rank);
    EXPECT_EQ(got.ranks.augmented_rank, alone.ranks.augmented_rank);
    for (int e = 1; e <= m.n; ++e) {
      ASSERT_TRUE(SameBits(dense.CaseValue(c, e), alone.solution[static_cast<std::size_t>(e - 1)]))
          << "equation " << e << ": with the others " << dense.CaseValue(c, e) << ", alone "
          << alone.solution[static_cast<std::size_t>(e - 1)];
    }
  }

  for (const int threads : kThreadCounts) {
    SCOPED_TRACE("threads " + std::to_string(threads));
    AugmentedSystem s = profile;
    const MultiOutcome got = RunCases(s, SolverOptions{threads, 0, 0});
    ASSERT_EQ(got.error, want.error);
    if (want.error) continue;
    ASSERT_EQ(got.cases.size(), want.cases.size());
    for (int c = 0; c < m.cases; ++c) {
      const CaseOutcome& a = got.cases[static_cast<std::size_t>(c)];
      const CaseOutcome& b = want.cases[static_cast<std::size_t>(c)];
      EXPECT_EQ(a.overflow, b.overflow) << "case " << c;
      EXPECT_EQ(a.ranks.rank, b.ranks.rank) << "case " << c;
      EXPECT_EQ(a.ranks.augmented_rank, b.ranks.augmented_rank) << "case " << c;
      if (b.overflow) continue;
      for (int e = 1; e <= m.n; ++e) {
        ASSERT_TRUE(SameBits(s.CaseValue(c, e), dense.CaseValue(c, e)))
            << "case " << c << ", equation " << e;
      }
    }
    for (int e = 1; e <= m.n; ++e) {
      for (int u = 1; u <= m.n + 1; ++u) {
        ASSERT_TRUE(SameBits(s(u, e), dense(u, e))) << "S(" << u << ", " << e << ")";
      }
    }
  }
}

CaseMatrix FromRows(const std::vector<std::vector<double>>& rows, int cases) {
  const int n = static_cast<int>(rows.size());
  CaseMatrix m = Zero(n, cases);
  for (int e = 1; e <= n; ++e) {
    for (int u = 1; u <= n; ++u) m.A(u, e) = rows[e - 1][u - 1];
    for (int c = 0; c < cases; ++c) m.B(c, e) = rows[e - 1][n + c];
  }
  return m;
}

void RandomCases(CaseMatrix& m, std::mt19937& random) {
  std::uniform_real_distribution<double> value(-1.0, 1.0);
  std::uniform_int_distribution<int> coin(0, 3);
  for (int c = 0; c < m.cases; ++c) {
    for (int e = 1; e <= m.n; ++e) {
      // Case 0 is all zeros; the others are sparse or full.
      if (c > 0 && (c % 2 == 0 || coin(random) == 0)) m.B(c, e) = value(random);
    }
  }
}

// Symmetric and diagonally dominant with a half-bandwidth up to `band`.
CaseMatrix Banded(int n, int band, int cases, std::uint32_t seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> value(-1.0, 1.0);
  std::uniform_int_distribution<int> height(0, band);
  CaseMatrix m = Zero(n, cases);
  for (int e = 1; e <= n; ++e) {
    for (int u = std::max(1, e - height(random)); u < e; ++u) {
      m.A(u, e) = m.A(e, u) = value(random);
    }
  }
  for (int d = 1; d <= n; ++d) {
    double sum = 1.0;
    for (int u = 1; u <= n; ++u) sum += std::fabs(m.A(u, d));
    m.A(d, d) = sum;
  }
  RandomCases(m, random);
  return m;
}

// Small integers, mostly zero, some equations repeated: exchanges, free
// unknowns that some cases load and others not, zero divisors.
CaseMatrix SparseIntegers(int n, int per_row, int cases, std::uint32_t seed) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> unknown(1, n), small(-3, 3), coin(0, 9);
  CaseMatrix m = Zero(n, cases);
  for (int e = 1; e <= n; ++e) {
    if (e > 1 && coin(random) < 2) {
      const int from = std::uniform_int_distribution<int>(1, e - 1)(random);
      for (int u = 1; u <= n; ++u) m.A(u, e) = m.A(u, from);
      for (int c = 0; c < cases; ++c) m.B(c, e) = m.B(c, from) + (c % 2 == 1 ? 1.0 : 0.0);
      continue;
    }
    for (int k = 0; k < per_row; ++k) m.A(unknown(random), e) = small(random);
    for (int c = 0; c < cases; ++c) m.B(c, e) = small(random);
  }
  return m;
}

TEST(CaseSolver, SmallSystemsGiveTheBitsOfEachCaseAlone) {
  const std::vector<std::vector<std::vector<double>>> systems = {
      // x1 + x2 = b twice: the first case consistent, the second not.
      {{1, 1, 2, 2, 0}, {1, 1, 2, 3, 0}},
      // exchanges: x2 = b1, x1 = b2, x3 = b3
      {{0, 1, 0, 1, -1, 0}, {1, 0, 0, 2, 5, 0}, {0, 0, 1, 3, 0, 1}},
      // a free unknown in the middle: x3 is loaded by the second case only
      {{1, -1, 0, 0, 0, 0, 1},
       {-1, 2, -1, 0, 0, 0, 0},
       {0, -1, 1, 0, 0, 2, 0},
       {0, 0, 0, 1, 1, 1, 1}},
      // a zero divisor after a skipped unknown raises for every case
      {{1, 1, 0, 0, 1, 2}, {1, 1, 0, 0, 1, 2}, {0, 0, 0, 1, 1, 3}, {0, 0, 1, 0, 1, 4}},
      // a tiny pivot: the large case overflows alone
      {{1e-300, 0, 1, 1e300}, {1, 1, 2, 1}},
  };
  for (std::size_t k = 0; k < systems.size(); ++k) {
    SCOPED_TRACE("system " + std::to_string(k));
    const int n = static_cast<int>(systems[k].size());
    ExpectCasesAsReferences(FromRows(systems[k], static_cast<int>(systems[k][0].size()) - n));
  }
}

TEST(CaseSolver, BandedAndIrregularSystemsGiveTheBitsOfEachCaseAlone) {
  const struct { int n, band, cases; } shapes[] = {{40, 5, 3}, {300, 40, 8}, {700, 90, 5}};
  std::uint32_t seed = 1;
  for (const auto& shape : shapes) {
    SCOPED_TRACE(std::to_string(shape.n) + " unknowns");
    ExpectCasesAsReferences(Banded(shape.n, shape.band, shape.cases, seed++));
  }
  for (std::uint32_t s = 1; s <= 30; ++s) {
    SCOPED_TRACE("sparse seed " + std::to_string(s));
    ExpectCasesAsReferences(SparseIntegers(12 + static_cast<int>(s % 7), 2, 4, s));
  }
}

// The system of a generated building through the phases, with its load
// vector and two more cases beside it; each case against the profile solver's
// single solve with that case as S(n + 1, e).
TEST(CaseSolver, GeneratedBuildingGivesTheBitsOfTheSingleSolve) {
  const AugmentedSystem base = support::PreparedSystem(support::FrameShape{3, 3, 5});
  support::QuietPoll poll;

  const std::int32_t n = base.Size().last;
  std::mt19937 random(5);
  std::uniform_real_distribution<double> value(-2.0, 2.0);
  std::vector<std::vector<double>> cases(3, std::vector<double>(static_cast<std::size_t>(n) + 1));
  for (std::int32_t e = 1; e <= n; ++e) {
    cases[0][e] = base.Solution(e);
    cases[1][e] = 3.0 * base.Solution(e);
    cases[2][e] = base.Row(e).At(e) == 1.0 ? 0.0 : value(random);
  }
  AugmentedSystem multi = base;
  multi.AddCaseColumns(3);
  for (std::int32_t e = 1; e <= n; ++e) {
    multi.Set(n + 1, e, 0.0);
    for (int c = 0; c < 3; ++c) multi.CaseCell(c, e) = cases[c][e];
  }
  for (const int threads : kThreadCounts) {
    SCOPED_TRACE("threads " + std::to_string(threads));
    AugmentedSystem s = multi;
    const std::vector<CaseOutcome> outcomes = SolveCases(s, poll, SolverOptions{threads, 0, 0});
    for (int c = 0; c < 3; ++c) {
      AugmentedSystem alone = base;
      for (std::int32_t e = 1; e <= n; ++e) alone.Set(n + 1, e, cases[c][e]);
      const Ranks ranks = Solve(alone, poll, SolverOptions{threads, 0, 0});
      EXPECT_TRUE(outcomes[c].Solved());
      EXPECT_EQ(outcomes[c].ranks.augmented_rank, ranks.augmented_rank);
      for (std::int32_t e = 1; e <= n; ++e) {
        ASSERT_TRUE(SameBits(s.CaseValue(c, e), alone.Solution(e))) << "case " << c << ", e " << e;
      }
    }
  }
}

}  // namespace
}  // namespace analysis
