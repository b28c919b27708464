#pragma once

// The linear system prepared from the dense stiffness: the reference form of
// PrepareSystem, which the preparation from the pattern is tested against.

#include "analysis/model/frame_model.h"
#include "analysis/phase_poll.h"
#include "analysis/reference/dense_stiffness.h"
#include "analysis/system/augmented_system.h"

namespace analysis {

// As PrepareSystem (system/system_preparation.h), from the dense stiffness:
// the supports are imposed on k.GlobalStiffness in place and s takes the
// dense form.
void PrepareSystem(const FrameModel& model, DenseStructureStiffness& k, AugmentedSystem& s,
                   PhasePoll& poll);

}  // namespace analysis
