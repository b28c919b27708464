#pragma once

// The equilibrium of a run's own result: in every direction that no support
// holds, the members' stiffness in structure axes (as read back from the work
// files) times the solved displacements against the nodal load. A sound solve
// leaves a residual of the order of the rounding; a mechanism, which the
// elimination takes through a pivot of rounding size, leaves one of the order
// of the loads or beyond. The run's files and screen are not touched by it.

#include <string>
#include <vector>

#include "analysis/model/frame_model.h"
#include "analysis/system/augmented_system.h"
#include "common/table.h"

namespace analysis {

// Sum over the members of G u at every unknown d = 1..n (index d), in extended
// precision; the displacement of a restrained direction counts as 0, as in the
// solved system.
struct EquilibriumTally {
  std::vector<long double> internal;
  bool failed = false;  // something could not be looked up: no note
};

// Adds one member's G (rows and columns in the order of its two end nodes'
// unknowns) times the solution S(n + 1, d). Never raises: the run must go on
// exactly as without it, so a failure only marks the tally.
void AddToTally(const FrameModel& model, const Table2D<double>& g, float node_i, float node_j,
                const AugmentedSystem& s, EquilibriumTally& tally);

// The one line (English, no line end) for standard error when the residual
// shows a mechanism: the largest residual of a free direction beyond 1e-3 of
// the loads' scale (the largest load component; for moments also the largest
// force times the model's size). Empty when there is none, when the model has
// no load, or when the tally failed or is empty. Never raises.
std::string MechanismNote(const FrameModel& model, const EquilibriumTally& tally);

}  // namespace analysis
