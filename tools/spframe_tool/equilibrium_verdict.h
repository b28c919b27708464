#pragma once

// The verdict on a finished run's equilibrium: whether the residual of the sums
// of loads and reactions is what the report's five digits and the system's
// conditioning explain, or far beyond it (a mechanism or nearly one).

#include <string>

#include "analysis/model/frame_model.h"
#include "spframe_tool/report_reader.h"
#include "spframe_tool/statics.h"

namespace tool {

// How far the sums of loads and reactions may miss zero through the report's
// five digits alone: each end force at a support is rounded to half a unit of
// its fifth digit, 5e-5 of itself at most, and a force's rounding times its
// distance from the origin enters the moments. A millionth of the loads is
// added for the run's single-precision sums.
struct EquilibriumBound {
  double force = 0, moment = 0;  // t, t m
};
EquilibriumBound RoundingBound(const analysis::FrameModel& model, const Report& report);

// Every residual within the bound.
bool EquilibriumHolds(const Equilibrium& e, const EquilibriumBound& bound);

// What the run's own rounding can leave in the sums once the stiffness has
// magnified it: the sums miss zero by what the free directions' equations miss,
// and each of those by about 1e-12 of |K| |u| there (the members' stiffness in
// absolute values times the reported displacements in absolute values), far
// above the elimination's rounding on a sound frame. On a mechanism the
// displacements, and with them the bound, grow huge, but the residual grows
// more: the member forces no longer balance at the supports.
EquilibriumBound ConditioningBound(const analysis::FrameModel& model, const Report& report);

enum class EquilibriumState {
  WithinDigits,        // the report's five digits explain the residual
  WithinConditioning,  // the digits and the conditioning do (an ill-conditioned system)
  Mechanism            // far beyond both: a mechanism or nearly one
};

struct EquilibriumVerdict {
  EquilibriumState state = EquilibriumState::WithinDigits;
  EquilibriumBound digits;
  EquilibriumBound conditioning;  // 0 when the digits explain the residual alone
  // The largest residual over what the digits and the conditioning explain,
  // forces and moments each against their own bound (above 1: beyond).
  double excess = 0;
  // One line in words, without a line end: "equilibrium holds: ..." or "the frame
  // is a mechanism or nearly one: ...".
  std::string text;

  bool IsWarning() const { return state == EquilibriumState::Mechanism; }
};

// The verdict for a run: its model, its report and the statics computed from
// them (ComputeStatics). A warning (IsWarning) is for exit status 1.
EquilibriumVerdict JudgeEquilibrium(const analysis::FrameModel& model, const Report& report,
                                    const Statics& statics);

}  // namespace tool
