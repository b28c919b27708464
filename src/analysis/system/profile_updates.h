#pragma once

// The row updates of the profile solver's elimination: after a pivot S(u, e),
// every later equation j that holds unknown u gets
//   f = S(u, j) / S(u, e) rounded to double, then
//   S(i, j) = S(i, j) - f x S(i, e) for i = u..the pivot equation's last
//   coefficient, and the same for the right-hand side,
// each value in extended precision and rounded to double when stored. Rows with
// f = 0 are left as they are. The updates of one pivot are independent of each
// other, so runs of pivots on the diagonal may be spread over threads.

#include <cstdint>
#include <memory>
#include <vector>

#include "analysis/phase_poll.h"
#include "analysis/system/augmented_system.h"
#include "analysis/system/solver.h"
#include "threads/work_team.h"

namespace analysis {

class ProfileUpdates {
 public:
  ProfileUpdates(AugmentedSystem& s, PhasePoll& poll, const SolverOptions& options);
  ~ProfileUpdates();

  // Eliminates unknown u with the pivot equation at position e from the
  // equations e + 1..reach[u]. A zero pivot S(u, e) raises at the first later
  // equation, as its division does: 11, or 5 when S(u, e + 1) is zero too.
  void Eliminate(std::int32_t u, std::int32_t e, const std::vector<std::int32_t>& reach);

  // Eliminates with the pivot S(e, e), which must not be zero, and then with the
  // pivots S(e + t, e + t) that follow while each is non-zero when its turn
  // comes; returns how many pivots it took (at least 1).
  std::int32_t EliminateDiagonalRun(std::int32_t e, const std::vector<std::int32_t>& reach);

  // Forgets any work done ahead: a sweep starts afresh.
  void StartSweep();

 private:
  // A block's panel: `pivots` pivots from e on, its equations e..block_last
  // brought up to date (e = 0: none).
  struct Panel {
    std::int32_t e = 0;
    std::int32_t pivots = 0;
    std::int32_t block_last = 0;
  };
  Panel RunPanel(std::int32_t e, const std::vector<std::int32_t>& reach);

  AugmentedSystem& s_;
  PhasePoll& poll_;
  std::int32_t n_;
  std::int64_t updates_per_thread_;
  std::unique_ptr<threads::WorkTeam> team_;
  Panel next_panel_;
};

// Updates `row` with the pivot equation `pivot_row` for unknown u (pivot =
// S(u, e), not zero); a row whose profile does not hold u is left as it is.
// Returns false when the factor overflowed. A stored value that overflows is an
// infinity and stays one (or a NaN) through every later update, so it may be
// looked for once after several updates: RowIsFinite.
bool UpdateRowValues(ProfileRow& row, const ProfileRow& pivot_row, std::int32_t u,
                     long double pivot);
// Whether every stored value of the row, right-hand side included, is finite.
bool RowIsFinite(const ProfileRow& row);
// Whether the row's stored values for unknowns from..to and its right-hand side
// are finite.
bool RowPartIsFinite(const ProfileRow& row, std::int32_t from, std::int32_t to);
// UpdateRowValues, then RowIsFinite: false when the caller must raise 6.
bool UpdateRow(ProfileRow& row, const ProfileRow& pivot_row, std::int32_t u, long double pivot);

}  // namespace analysis
