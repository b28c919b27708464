#pragma once

// Whether a model is a mechanism: the rank of the assembled stiffness once the
// supports have taken their directions out, in double precision.

#include <cstdint>
#include <vector>

#include "analysis/model/frame_model.h"

namespace tool {

struct FreeDirection {
  std::int32_t node = 0;
  int direction = 0;          // 0..5: ux uy uz rx ry rz
  bool no_stiffness = false;  // no member and no support acts in it at all
  bool loaded = false;        // a load acts in this very direction
};

struct MechanismResult {
  std::int32_t unknowns = 0;  // directions left free by the supports
  std::int32_t rank = 0;
  std::vector<FreeDirection> free;  // the directions that the rank leaves without stiffness
  bool consistent = true;           // no load acts on a free motion
  // An estimate of the smallest eigenvalue of the stiffness scaled to a unit
  // diagonal (its symmetric part): 1 / the condition in that scaling, about.
  // Small (below 1e-6) with no free direction: nearly a mechanism.
  double smallest_eigenvalue = 1;
  // The nodes that its softest motion moves, ascending (empty when the
  // stiffness is clearly stiff or its symmetric part not positive definite).
  std::vector<std::int32_t> moving_nodes;
};

// Member stiffnesses come from the analysis' own steps; the structure stiffness
// is scaled to a unit diagonal (so that the test is relative to its own
// magnitudes, whatever the units and sections) and, unless it is clearly stiff,
// factored by a QR in the order of the unknowns with a relative threshold, so
// that, as in the analysis' elimination, a direction is free when it depends on
// the directions before it: a beam without any support along its axis gives
// "ux of its second node". Raises the analysis' numbered error for a member it
// cannot form.
MechanismResult FindMechanism(const analysis::FrameModel& model);

}  // namespace tool
