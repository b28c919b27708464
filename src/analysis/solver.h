#pragma once

// The equation solver: Gaussian elimination of AugmentedSystem in place, in two
// sweeps with exchange of equations, then a back substitution that normalises
// every pivot equation, then a rank count that decides whether the system is
// consistent. After a passed test S(n + 1, e) holds the solution for unknown e.

#include <cstdint>

#include "analysis/frame_model.h"
#include "console/console_window.h"

namespace analysis {

struct Ranks {
  std::int32_t rank = 0;
  std::int32_t augmented_rank = 0;
};

// Reduces S (n equations, n unknowns, n = 6 x node count as a float) in place
// and returns the rank and the augmented rank. A zero pivot met by the
// elimination raises 11 (5 for 0 / 0); an overflow raises 6.
Ranks Solve(AugmentedSystem& s, float n, console::ConsoleWindow& console);

// Returns when the rank equals the augmented rank; otherwise FailSolvability.
void TestSolvability(const Ranks& ranks, console::ConsoleWindow& console);

// Shows "エラー" / "解が存在しません" with the exclamation icon, then ends the run.
[[noreturn]] void FailSolvability(console::ConsoleWindow& console);

}  // namespace analysis
