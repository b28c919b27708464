#pragma once

// The equation solver: Gaussian elimination of AugmentedSystem in place, in two
// sweeps with exchange of equations, then a back substitution that normalises
// every pivot equation, then a rank count that decides whether the system is
// consistent. After a passed test S(n + 1, e) holds the solution for unknown e.

#include <cstdint>

#include "analysis/phase_poll.h"
#include "analysis/system/augmented_system.h"
#include "threads/cpu_share.h"

namespace analysis {

struct Ranks {
  std::int32_t rank = 0;
  std::int32_t augmented_rank = 0;
};

// How the solver may spread its work: `threads` is the number of threads that
// update rows, the calling thread included; 0 takes one per CPU the process may
// run on (its affinity mask). Small systems are solved on the calling thread
// whatever the setting.
struct SolverOptions {
  int threads = 0;
  // Systems of fewer unknowns are solved on the calling thread: below about
  // this size the threads cost more than they bring.
  int threaded_from = 1200;
  // The solver takes as many threads as a typical block of pivots gives this
  // many updates of later equations each (about 0.15 ms of work), and a block
  // with fewer than twice as many is done on the calling thread alone: a thread
  // woken for less costs more than it brings. 0 shares every block among all
  // threads.
  std::int64_t updates_per_thread = std::int64_t{1} << 17;
  // CPUs that other work of the run keeps busy beside the solve (the stiffness
  // dump), read before every block: when the solver has workers enough, as
  // many of them sit the block out, so that no thread of a block waits for a
  // core. nullptr: none.
  const threads::CpuShare* cpu_share = nullptr;
};

// The solve itself: analysis/solve.h.

// The ending of a run whose system has no solution: raised by a phase and
// shown by the main procedure's trap ("エラー" / "解が存在しません" with the
// exclamation icon), which then ends the run.
struct NoSolution {};

// Returns when the rank equals the augmented rank; otherwise RaiseNoSolution.
void TestSolvability(const Ranks& ranks);

[[noreturn]] void RaiseNoSolution();

}  // namespace analysis
