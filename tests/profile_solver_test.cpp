// The profile solver against the dense solver, the reference: over a table of
// systems, with one, two and many threads, both must leave the same solved
// system (a negative zero read as zero), the same ranks and the same error.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "analysis/channels.h"
#include "analysis/main_procedure.h"
#include "analysis/model/model_reader.h"
#include "analysis/reference/dense_preparation.h"
#include "analysis/reference/dense_solver.h"
#include "analysis/reference/dense_stiffness.h"
#include "analysis/solve.h"
#include "analysis/system/assembly.h"
#include "analysis/system/augmented_system.h"
#include "analysis/system/solver.h"
#include "analysis/system/system_preparation.h"
#include "common/error_number.h"
#include "support/fake_consoles.h"
#include "support/frame_model_text.h"
#include "support/phase_polls.h"
#include "support/prepared_system.h"
#include "support/raised.h"
#include "support/scratch_directory.h"
#include "support/whole_run.h"
#include "textio/text_file.h"

namespace analysis {
namespace {

// Under the sanitizers every operation costs many times more: smaller systems.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kScale = 4;
#else
constexpr int kScale = 1;
#endif

constexpr int kThreadCounts[] = {1, 2, 8};

// A system as n equations of n + 1 values: coefficients of x1..xn, then the
// right-hand side.
struct Matrix {
  int n = 0;
  std::vector<double> cells;  // (e - 1) * (n + 1) + (u - 1)
  double& At(int u, int e) { return cells[static_cast<std::size_t>((e - 1) * (n + 1) + (u - 1))]; }
};

Matrix Zero(int n) { return {n, std::vector<double>(static_cast<std::size_t>(n * (n + 1)), 0.0)}; }

void Fill(const Matrix& m, AugmentedSystem& s) {
  for (int e = 1; e <= m.n; ++e) {
    for (int u = 1; u <= m.n + 1; ++u) {
      const double v = m.cells[static_cast<std::size_t>((e - 1) * (m.n + 1) + (u - 1))];
      if (v != 0.0) s.Set(u, e, v);
    }
  }
}

struct Outcome {
  std::optional<common::ErrorNumber> error;
  Ranks ranks;
};

Outcome Run(AugmentedSystem& s, const SolverOptions& options) {
  support::QuietPoll poll;
  Outcome outcome;
  outcome.error = support::ErrorOf([&] { outcome.ranks = Solve(s, poll, options); });
  return outcome;
}

double Unsigned(double v) { return v == 0.0 ? 0.0 : v; }

// Solves `dense` with the dense solver and copies of `profile` with the profile
// solver on each thread count, and compares every entry S(1..n + 1, 1..n).
void ExpectSameAsDense(AugmentedSystem dense, const AugmentedSystem& profile) {
  ASSERT_TRUE(dense.Dense());
  ASSERT_FALSE(profile.Dense());
  support::QuietPoll poll;
  Outcome want;
  want.error = support::ErrorOf([&] { want.ranks = SolveDense(dense, poll); });

  const std::int32_t n = dense.Size().last;
  for (const int threads : kThreadCounts) {
    SCOPED_TRACE("threads " + std::to_string(threads));
    AugmentedSystem s = profile;
    const Outcome got = Run(s, SolverOptions{threads, 0, 0});
    ASSERT_EQ(got.error, want.error);
    if (want.error) continue;
    EXPECT_EQ(got.ranks.rank, want.ranks.rank);
    EXPECT_EQ(got.ranks.augmented_rank, want.ranks.augmented_rank);
    int differences = 0;
    for (std::int32_t e = 1; e <= n && differences < 5; ++e) {
      for (std::int32_t u = 1; u <= n + 1; ++u) {
        const double a = Unsigned(dense(u, e)), b = Unsigned(s(u, e));
        if (std::memcmp(&a, &b, sizeof a) != 0) {
          ADD_FAILURE() << "S(" << u << ", " << e << "): dense " << a << ", profile " << b;
          if (++differences == 5) break;
        }
      }
    }
  }
}

void ExpectSameAsDense(const Matrix& m) {
  AugmentedSystem dense, profile;
  dense.CreateDense(static_cast<float>(m.n));
  profile.CreateProfile(static_cast<float>(m.n));
  Fill(m, dense);
  Fill(m, profile);
  ExpectSameAsDense(std::move(dense), profile);
}

Matrix FromRows(const std::vector<std::vector<double>>& rows) {
  Matrix m = Zero(static_cast<int>(rows.size()));
  for (int e = 1; e <= m.n; ++e) {
    for (int u = 1; u <= m.n + 1; ++u) {
      m.At(u, e) = rows[static_cast<std::size_t>(e - 1)][static_cast<std::size_t>(u - 1)];
    }
  }
  return m;
}

// Every coefficient random in [-1, 1], the diagonal made heavier.
Matrix RandomDense(int n, std::uint32_t seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> value(-1.0, 1.0);
  Matrix m = Zero(n);
  for (double& v : m.cells) v = value(random);
  for (int d = 1; d <= n; ++d) m.At(d, d) += 4.0;
  return m;
}

// Symmetric positive definite with a varying half-bandwidth of at most `band`
// (a skyline when `skyline`): diagonally dominant, so every pivot is on the
// diagonal and elimination fills the envelope.
Matrix BandedPositiveDefinite(int n, int band, bool skyline, std::uint32_t seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> value(-1.0, 1.0);
  std::uniform_int_distribution<int> height(0, band);
  Matrix m = Zero(n);
  for (int e = 1; e <= n; ++e) {
    const int reach = skyline ? height(random) : band;
    for (int u = std::max(1, e - reach); u < e; ++u) {
      const double v = value(random);
      m.At(u, e) = v;
      m.At(e, u) = v;
    }
    m.At(n + 1, e) = value(random);
  }
  for (int d = 1; d <= n; ++d) {
    double sum = 1.0;
    for (int u = 1; u <= n; ++u) sum += std::fabs(m.At(u, d));
    m.At(d, d) = sum;
  }
  return m;
}

// Small integers, mostly zero, with some equations repeated (some with another
// right-hand side) and some unknowns in no equation: zero pivots, exchanges,
// free unknowns, zero divisors and inconsistent systems.
Matrix SparseIntegers(int n, int per_row, std::uint32_t seed) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> unknown(1, n), small(-3, 3), coin(0, 9);
  Matrix m = Zero(n);
  for (int e = 1; e <= n; ++e) {
    if (e > 1 && coin(random) < 2) {
      const int from = std::uniform_int_distribution<int>(1, e - 1)(random);
      for (int u = 1; u <= n + 1; ++u) m.At(u, e) = m.At(u, from);
      if (coin(random) < 3) m.At(n + 1, e) += 1.0;
      continue;
    }
    for (int k = 0; k < per_row; ++k) m.At(unknown(random), e) = small(random);
    m.At(n + 1, e) = small(random);
  }
  return m;
}

// The equations of m in another order, nearby ones swapped (`spread` positions
// at most): zero diagonals that later equations fill, so exchanges that widen
// and move rows.
Matrix Shuffled(const Matrix& m, int spread, std::uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<int> order(static_cast<std::size_t>(m.n));
  for (int e = 0; e < m.n; ++e) order[static_cast<std::size_t>(e)] = e + 1;
  for (int e = 0; e + 1 < m.n; ++e) {
    const int to = std::min(m.n - 1, e + std::uniform_int_distribution<int>(0, spread)(random));
    std::swap(order[static_cast<std::size_t>(e)], order[static_cast<std::size_t>(to)]);
  }
  Matrix out = Zero(m.n);
  Matrix& from = const_cast<Matrix&>(m);
  for (int e = 1; e <= m.n; ++e) {
    for (int u = 1; u <= m.n + 1; ++u)
      out.At(u, e) = from.At(u, order[static_cast<std::size_t>(e - 1)]);
  }
  return out;
}

TEST(ProfileSolver, EdgeCasesGiveTheDenseBits) {
  const struct {
    const char* name;
    std::vector<std::vector<double>> rows;
  } cases[] = {
      {"regular", {{4, 1, 0, 6}, {1, 3, 1, 10}, {0, 1, 2, 8}}},
      {"x2 = 1, x1 = 2, x3 = 3", {{0, 1, 0, 1}, {1, 0, 0, 2}, {0, 0, 1, 3}}},
      {"x1 + x2 = 2 twice: x2 free", {{1, 1, 2}, {1, 1, 2}}},
      {"rank 1, augmented rank 2", {{1, 1, 2}, {1, 1, 3}}},
      {"division by zero", {{1, 1, 0, 0, 1}, {1, 1, 0, 0, 1}, {0, 0, 0, 1, 1}, {0, 0, 1, 0, 1}}},
      {"0 / 0",
       {{1, 1, 1, 0, 0, 1},
        {1, 1, 1, 0, 0, 1},
        {1, 1, 1, 0, 0, 1},
        {0, 0, 0, 0, 1, 1},
        {0, 0, 0, 1, 0, 1}}},
      {"free x3 with coefficient -1",
       {{1, -1, 0, 0, 0}, {-1, 2, -1, 0, 0}, {0, -1, 1, 0, 0}, {0, 0, 0, 1, 1}}},
      {"second sweep exchange", {{1, 1, 0, 1}, {1, 1, 1, 2}, {1, 1, 0, 1}}},
      {"pivot at S(u, e) after a skipped unknown",
       {{1, 1, 0, 0, 1}, {1, 1, 1, 0, 2}, {1, 1, 0, 0, 1}, {0, 0, 1, 1, 3}}},
      {"overflow", {{1e-310, 1}}},
      {"overflow in an update", {{1e-300, 1, 0}, {1e300, 1e300, 1}}},
      {"all zero", {{0, 0, 0}, {0, 0, 1}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectSameAsDense(FromRows(c.rows));
  }
}

TEST(ProfileSolver, RandomDenseSystemsGiveTheDenseBits) {
  for (const int n : {50, 120, 300}) {
    SCOPED_TRACE(n);
    ExpectSameAsDense(RandomDense(n / kScale, static_cast<std::uint32_t>(n)));
  }
}

TEST(ProfileSolver, BandedAndSkylineSystemsGiveTheDenseBits) {
  const struct {
    int n, band;
    bool skyline;
  } cases[] = {{2000, 5, false}, {600, 100, false}, {1500, 30, true}, {800, 100, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.n) + " band " + std::to_string(c.band));
    ExpectSameAsDense(BandedPositiveDefinite(c.n / kScale, c.band / kScale, c.skyline,
                                             static_cast<std::uint32_t>(c.n + c.band)));
  }
}

// A later equation whose update overflows: by the first pivot inside the first
// block of pivots, in the first equation after it (the shared rows) and far
// down; and by a pivot of the second block, inside the rows that the second
// block's panel brings up to date while the first block's later rows are still
// being updated.
TEST(ProfileSolver, OverflowInALaterEquationRaisesAsDense) {
  const struct {
    int row, unknown, large_at;
  } cases[] = {{5, 1, 3},    {17, 1, 3},   {18, 1, 3},  {50, 1, 3},
               {40, 33, 35}, {64, 33, 35}, {70, 33, 35}};
  for (const auto& c : cases) {
    SCOPED_TRACE("equation " + std::to_string(c.row) + ", unknown " + std::to_string(c.unknown));
    Matrix m = BandedPositiveDefinite(100, 20, false, 11);
    m.At(c.unknown, c.row) = 1e300;
    m.At(c.large_at, c.unknown) = 1e20;
    AugmentedSystem dense;
    dense.CreateDense(static_cast<float>(m.n));
    Fill(m, dense);
    ASSERT_EQ(analysis::Run(dense, SolverOptions{}).error, common::ErrorNumber::Overflow);
    ExpectSameAsDense(m);
  }
}

// Equations that hold neither their own unknown nor any before it, so that the
// diagonal is still zero when its turn comes and an exchange must follow: where
// a block of 32 pivots ends and the next would begin, inside the next block and
// at its end. The work done ahead for the next block must stop exactly where a
// pivot-by-pivot elimination stops.
TEST(ProfileSolver, ZeroDiagonalsAtBlockEdgesGiveTheDenseBits) {
  for (const int equation : {33, 40, 64, 65}) {
    SCOPED_TRACE("equation " + std::to_string(equation));
    Matrix m = BandedPositiveDefinite(130, 20, false, 5);
    for (int u = 1; u <= equation; ++u) m.At(u, equation) = 0.0;
    AugmentedSystem dense;
    dense.CreateDense(static_cast<float>(m.n));
    Fill(m, dense);
    ASSERT_EQ(analysis::Run(dense, SolverOptions{}).error, std::nullopt);
    ExpectSameAsDense(m);
  }
}

TEST(ProfileSolver, ShuffledEquationsGiveTheDenseBits) {
  const struct { int n, band, spread; } cases[] = {{200, 4, 3}, {300, 20, 40}, {400, 10, 400}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.n) + " spread " + std::to_string(c.spread));
    const auto seed = static_cast<std::uint32_t>(c.n);
    ExpectSameAsDense(
        Shuffled(BandedPositiveDefinite(c.n / kScale, c.band, false, seed), c.spread, seed));
  }
}

TEST(ProfileSolver, SparseIntegerSystemsGiveTheDenseBitsAndErrors) {
  for (std::uint32_t seed = 1; seed <= 24; ++seed) {
    const int n = 10 + static_cast<int>(seed) * 8 / kScale;
    SCOPED_TRACE("seed " + std::to_string(seed) + ", n " + std::to_string(n));
    ExpectSameAsDense(SparseIntegers(n, 1 + static_cast<int>(seed % 4), seed));
  }
}

// Closing the console while the workers update rows ends the solve: the
// workers leave their rows and are joined, and the end of the run passes on.
// The run ends at a chosen look of the poll, in the first sweep, the second
// sweep, the back substitution and the rank count (each pivot of a panel, each
// row of the last two, looks once at least).
TEST(ProfileSolver, ClosingTheConsoleStopsTheWorkers) {
  constexpr int kSize = 600;
  for (const int threads : kThreadCounts) {
    for (const long look : {1L, 200L, 900L, 1900L, 2300L}) {
      SCOPED_TRACE("threads " + std::to_string(threads) + ", closed at look " +
                   std::to_string(look));
      AugmentedSystem s;
      s.CreateProfile(kSize);
      Fill(BandedPositiveDefinite(kSize, 40, false, 7), s);
      support::StoppingPoll poll(look);
      EXPECT_THROW(Solve(s, poll, SolverOptions{threads, 0, 0}), common::EndOfRun);
      EXPECT_GE(poll.Looks(), look);
    }
  }
}

TEST(ProfileSolver, GeneratedBuildingsGiveTheDenseBits) {
  const support::FrameShape shapes[] = {{1, 1, 2}, {2, 3, 4}, {4, 4, 7}};  // up to n = 1,200
  for (const support::FrameShape& shape : shapes) {
    if (kScale > 1 && shape.Nodes() > 100) continue;
    SCOPED_TRACE(std::to_string(shape.Nodes()) + " nodes");
    // the stiffness and system once dense and once by profile
    ExpectSameAsDense(support::PreparedSystem<DenseStructureStiffness>(shape),
                      support::PreparedSystem(shape));
  }
}

// Whole runs on generated buildings, some of them broken: every output byte, the
// screen and the message boxes as in the dense form.
TEST(ProfileSolver, WholeRunsWriteTheDenseBytes) {
  const support::FrameShape shapes[] = {{1, 1, 1}, {2, 1, 3}, {3, 2, 4}};
  std::vector<std::string> models;
  for (const support::FrameShape& shape : shapes) models.push_back(support::FrameModelText(shape));
  // No supports: the loads act where nothing resists them.
  std::string loose = models[0];
  for (std::size_t at; (at = loose.find(",1,1,1,1,1,1\r\n")) != std::string::npos;) {
    loose.replace(at, 14, ",0,0,0,0,0,0\r\n");
  }
  models.push_back(loose);
  for (std::size_t m = 0; m < models.size(); ++m) {
    SCOPED_TRACE("model " + std::to_string(m));
    AnalysisOptions dense;
    dense.dense = true;
    const support::WholeRun want = support::RunWhole(models[m], dense);
    for (const int threads : kThreadCounts) {
      SCOPED_TRACE("threads " + std::to_string(threads));
      AnalysisOptions profile;
      profile.solver.threads = threads;
      profile.solver.threaded_from = 0;
      profile.solver.updates_per_thread = 0;
      const support::WholeRun got = support::RunWhole(models[m], profile);
      EXPECT_EQ(got.files, want.files);
      EXPECT_EQ(got.calls, want.calls);
      EXPECT_EQ(got.messages, want.messages);
    }
  }
}

}  // namespace
}  // namespace analysis
