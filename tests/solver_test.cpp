// The solver on small systems whose reduction can be followed by hand.

#include "analysis/system/solver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

#include "analysis/solve.h"
#include "common/error_number.h"
#include "support/phase_polls.h"
#include "support/raised.h"

namespace {

using analysis::AugmentedSystem;
using common::ErrorNumber;

// Equations as rows: coefficients of x1..xn, then the right-hand side.
using Rows = std::vector<std::vector<double>>;

// Both storage forms of the system run every case.
enum class Form { Profile, Dense };
const Form kForms[] = {Form::Profile, Form::Dense};

std::string NameOf(Form form) { return form == Form::Dense ? "dense" : "profile"; }

void Fill(AugmentedSystem& s, const Rows& rows, Form form) {
  const auto n = static_cast<std::int32_t>(rows.size());
  if (form == Form::Dense) {
    s.CreateDense(static_cast<float>(n));
  } else {
    s.CreateProfile(static_cast<float>(n));
  }
  for (std::int32_t e = 1; e <= n; ++e) {
    for (std::int32_t u = 1; u <= n + 1; ++u)
      s.Set(u, e, rows[static_cast<size_t>(e - 1)][static_cast<size_t>(u - 1)]);
  }
}

struct SolvedCase {
  const char* name;
  Rows rows;
  std::int32_t rank;
  std::int32_t augmented_rank;
  std::vector<double> solution;    // S(n + 1, e), e = 1..n
  std::vector<double> diagonal;    // S(e, e) after the rank count
  std::vector<double> free_terms;  // S(k, e) for k > e, row by row, e = 1..n
};

// Above the diagonal, row by row: for n = 2 the single entry S(2, 1).
std::vector<double> UpperOf(const AugmentedSystem& s, std::int32_t n) {
  std::vector<double> upper;
  for (std::int32_t e = 1; e <= n; ++e) {
    for (std::int32_t k = e + 1; k <= n; ++k) upper.push_back(s(k, e));
  }
  return upper;
}

TEST(Solve, SmallSystemsReduceAsTheRulesSay) {
  const std::vector<SolvedCase> cases = {
      {"regular, never a zero diagonal",
       {{4, 1, 0, 6}, {1, 3, 1, 10}, {0, 1, 2, 8}},
       3,
       3,
       {1, 2, 3},
       {1, 1, 1},
       {0, 0, 0}},
      {"zero at (1, 1): x2 = 1, x1 = 2, x3 = 3",
       {{0, 1, 0, 1}, {1, 0, 0, 2}, {0, 0, 1, 3}},
       3,
       3,
       {2, 1, 3},
       {1, 1, 1},
       {0, 0, 0}},
      {"x1 + x2 = 2 twice: x2 free", {{1, 1, 2}, {1, 1, 2}}, 1, 1, {2, 0}, {1, 0}, {1}},
      {"chain x1 - x2, -x1 + 2x2 - x3, -x2 + x3, x4 = 1: x3 free",
       {{1, -1, 0, 0, 0}, {-1, 2, -1, 0, 0}, {0, -1, 1, 0, 0}, {0, 0, 0, 1, 1}},
       3,
       3,
       {0, 0, 0, 1},
       {1, 1, 0, 1},
       {0, 0, 0, -1, 0, 0}},
      {"second sweep brings x3 from position 2 to 3: x1 + x2 = 1, x1 + x2 + x3 = 2, x1 + x2 = 1",
       {{1, 1, 0, 1}, {1, 1, 1, 2}, {1, 1, 0, 1}},
       2,
       2,
       {1, 0, 1},
       {1, 0, 1},
       {1, 0, 0}},
      // Unknown 2 finds no pivot; unknown 3's candidate is equation 4, which
      // arrives at position u = 3 (not e = 2), and the first sweep eliminates
      // with the divisor S(3, 2) = 1. The second sweep brings -x3 = -1 to
      // position 3, so -x4 = -2 stays at position 2 without a pivot: unknown 2
      // holds -2, unknown 4 holds 0, and x4 is a term of equation 2.
      {"first sweep pivots at S(u, e) after an unknown without pivot",
       {{1, 1, 0, 0, 1}, {1, 1, 1, 0, 2}, {1, 1, 0, 0, 1}, {0, 0, 1, 1, 3}},
       3,
       3,
       {1, -2, 1, 0},
       {1, 0, 1, 0},
       {1, 0, 0, 0, -1, 0}},
      {"restrained dof 2 keeps its right-hand side",
       {{2, 0, -1, 1}, {0, 1, 0, 0.25}, {-1, 0, 2, 1}},
       3,
       3,
       {1, 0.25, 1},
       {1, 1, 1},
       {0, 0, 0}},
  };
  for (const Form form : kForms) {
    for (const SolvedCase& row : cases) {
      SCOPED_TRACE(std::string(row.name) + ", " + NameOf(form));
      AugmentedSystem s;
      Fill(s, row.rows, form);
      support::QuietPoll poll;
      const auto n = static_cast<std::int32_t>(row.rows.size());
      const analysis::Ranks ranks = analysis::Solve(s, poll);
      EXPECT_EQ(ranks.rank, row.rank);
      EXPECT_EQ(ranks.augmented_rank, row.augmented_rank);
      for (std::int32_t e = 1; e <= n; ++e) {
        SCOPED_TRACE("equation " + std::to_string(e));
        EXPECT_NEAR(s(n + 1, e), row.solution[static_cast<size_t>(e - 1)], 1e-15);
        EXPECT_NEAR(s(e, e), row.diagonal[static_cast<size_t>(e - 1)], 1e-15);
      }
      EXPECT_EQ(UpperOf(s, n), row.free_terms);
      EXPECT_NO_THROW(analysis::TestSolvability(ranks));
    }
  }
}

// The exchange negates the equation that arrives: x2 = 1 at position 1 trades
// with x1 = 2, so before the back substitution position 1 holds -x1 = -2.
TEST(Solve, ExchangeNegatesTheArrivingEquationExactly) {
  for (const Form form : kForms) {
    SCOPED_TRACE(NameOf(form));
    AugmentedSystem s;
    Fill(s, {{0, 1, 0, 1}, {1, 0, 0, 2}, {0, 0, 1, 3}}, form);
    support::QuietPoll poll;
    analysis::Solve(s, poll);
    // Normalised by g = 1 / -1: the value is exactly 2, not a rounding of it.
    EXPECT_EQ(s(4, 1), 2.0);
    EXPECT_EQ(s(1, 1), 1.0);
    EXPECT_EQ(s(4, 2), 1.0);
  }
}

TEST(Solve, InconsistentSystemFailsTheTest) {
  AugmentedSystem s;
  Fill(s, {{1, 1, 2}, {1, 1, 3}}, Form::Profile);
  support::QuietPoll poll;
  const analysis::Ranks ranks = analysis::Solve(s, poll);
  EXPECT_EQ(ranks.rank, 1);
  EXPECT_EQ(ranks.augmented_rank, 2);
  // The main procedure's trap shows "解が存在しません" for it (main_procedure_test).
  EXPECT_THROW(analysis::TestSolvability(ranks), analysis::NoSolution);
}

struct FailingCase {
  const char* name;
  Rows rows;
  ErrorNumber number;
};

// After an unknown without pivot, the next unknown's only non-zero coefficient
// sits in a later equation while its coefficient at the current position is
// zero: the elimination divides by that zero.
TEST(Solve, ArithmeticFailuresAreNumberedErrors) {
  const std::vector<FailingCase> cases = {
      {"x1 + x2 = 1 twice, x4 = 1, x3 = 1",
       {{1, 1, 0, 0, 1}, {1, 1, 0, 0, 1}, {0, 0, 0, 1, 1}, {0, 0, 1, 0, 1}},
       ErrorNumber::DivisionByZero},
      {"two unknowns without pivot, then 0 / 0: x1 + x2 + x3 = 1 three times, x5 = 1, x4 = 1",
       {{1, 1, 1, 0, 0, 1},
        {1, 1, 1, 0, 0, 1},
        {1, 1, 1, 0, 0, 1},
        {0, 0, 0, 0, 1, 1},
        {0, 0, 0, 1, 0, 1}},
       ErrorNumber::InvalidArgument},
      {"a subnormal pivot whose reciprocal overflows", {{1e-310, 1}}, ErrorNumber::Overflow},
  };
  for (const Form form : kForms) {
    for (const FailingCase& row : cases) {
      SCOPED_TRACE(std::string(row.name) + ", " + NameOf(form));
      AugmentedSystem s;
      Fill(s, row.rows, form);
      support::QuietPoll poll;
      EXPECT_EQ(support::Raised([&] { analysis::Solve(s, poll); }), row.number);
    }
  }
}

// A node count of 2.3 makes n = 13.8: the sweep's end tests (e = n, u = n + 1)
// never hold, so u runs on past the last unknown. The pivot test reads S(u, e)
// in every pass, and the first u beyond the table's bound 15 raises 9.
// A fractional size has no profile form: it is created dense.
TEST(Solve, FractionalSizeRunsIntoTheTableBound) {
  AugmentedSystem s;
  s.CreateProfile(13.8f);
  EXPECT_TRUE(s.Dense());
  ASSERT_EQ(s.Bound(), 15);
  for (std::int32_t e = 1; e <= 13; ++e) {
    s.Set(e, e, 2.0);
    s.Set(15, e, 1.0);
  }
  support::QuietPoll poll;
  EXPECT_EQ(support::Raised([&] { analysis::Solve(s, poll); }), ErrorNumber::SubscriptOutOfRange);
}

}  // namespace
