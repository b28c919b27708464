#pragma once

// Member axes in structure components, formed by the analysis' own geometry and
// rotation steps (in double precision), so that the tool turns forces exactly as
// the analysis' rotation blocks do.

#include <array>
#include <cstdint>

#include "analysis/members/member_stiffness.h"
#include "analysis/model/frame_model.h"

namespace tool {

// Row k (x, y, z) holds the X, Y, Z components of member axis k: the block lambda
// of the member's rotation matrix. A member along +X with angle 0 gives the unit
// matrix.
using Axes = std::array<std::array<double, 3>, 3>;

// InputError for a member whose end nodes lie outside the model or coincide.
Axes MemberAxes(const analysis::FrameModel& model, std::int32_t member);

// The coordinates (m) of node `node` (rounded as the analysis rounds it).
std::array<double, 3> NodePosition(const analysis::FrameModel& model, float node);

// MemberGlobalStiffness G of member m as the run forms it (its local stiffness,
// rotation and the two products); raises the analysis' numbered error for a
// member it cannot form.
void MemberStructureStiffness(const analysis::FrameModel& model, std::int32_t member,
                              analysis::Matrix12& g);

// lambda^T v: member-axis components back to structure axes.
std::array<double, 3> ToStructure(const Axes& axes, const std::array<double, 3>& v);

}  // namespace tool
