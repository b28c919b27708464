#pragma once

// The linear system handed to the solver: loads, supports, the copy into
// AugmentedSystem and the unit diagonal of empty equations.

#include <vector>

#include "analysis/model/frame_model.h"
#include "analysis/phase_poll.h"
#include "analysis/system/assembly.h"
#include "analysis/system/augmented_system.h"

namespace analysis {

// Creates LoadVector and s (bounds n + 1 both ways, n = 6 x node count), fills the
// loads, imposes the supports (a restrained degree of freedom gets a unit
// equation with a zero right-hand side), copies both into s and gives every
// empty equation a unit diagonal. An empty equation with a non-zero right-hand
// side (a load that nothing resists) fails the solvability test.
//
// From the sparse stiffness, k is left as assembled and s takes the profile form
// (the dense form for a fractional n; the dense reference form is
// reference/dense_preparation.h), each equation's storage sized for what
// the elimination will add to it; `threads` (0: one per CPU the process may run
// on) bring the storage's pages in.
void PrepareSystem(const FrameModel& model, const StructureStiffness& k, AugmentedSystem& s,
                   PhasePoll& poll, int threads = 0);
// The system of the first form for load cases: S(n + 1, e) zero and one case
// column (AugmentedSystem::AddCaseColumns) per load vector, loads[c][d] for
// d = 1..n (as LoadVector holds a model's loads). A restrained direction's load
// is 0, as in the run. A case that loads an empty equation has nothing that
// resists its load, and the run would end there: its column stays zero and
// the returned flag of that case is set.
std::vector<char> PrepareCaseSystem(const FrameModel& model, const StructureStiffness& k,
                                    const std::vector<std::vector<double>>& loads,
                                    AugmentedSystem& s, PhasePoll& poll, int threads = 0);
}  // namespace analysis
