/*
 * Forms a member's stiffness and axes, and the coordinates of nodes, by calling the analysis'
 * steps in turn. MemberStructureStiffness and MemberAxes both hand a geometry and the formed angle
 * to RotationMatrix, and ToStructure applies the axes that MemberAxes returns. No state is kept
 * between calls.
 */
#include "spframe_tool/member_axes.h"

#include <string>

#include "analysis/members/member_rotation.h"
#include "analysis/members/member_stiffness.h"
#include "common/error_number.h"
#include "spframe_tool/tool_error.h"

namespace tool {

std::array<double, 3> NodePosition(const analysis::FrameModel& model, float node) {
  // Widening a float is exact, so a fractional node number reaches At unchanged.
  const auto at = static_cast<long double>(node);
  return {static_cast<double>(model.node.x.At(at)), static_cast<double>(model.node.y.At(at)),
          static_cast<double>(model.node.z.At(at))};
}

void MemberStructureStiffness(const analysis::FrameModel& model, std::int32_t member,
                              analysis::Matrix12& g) {
  analysis::MemberGeometry geometry;
  analysis::Matrix12 local, t, p;
  // The order matters: this call fills the geometry that the rotation needs, and the two products
  // below need its local matrix and t.
  analysis::MemberLocalStiffness(model, static_cast<float>(member), geometry, local);
  analysis::RotationMatrix(geometry,
                           analysis::FormRotationAngle(model.member.rotation_angle(member)), t);
  analysis::MemberRotationProduct(local, t, p);
  analysis::MemberGlobalStiffness(t, p, g);
}

Axes MemberAxes(const analysis::FrameModel& model, std::int32_t member) {
  try {
    const auto at_i = static_cast<long double>(model.member.first_node(member));
    const auto at_j = static_cast<long double>(model.member.second_node(member));
    const analysis::MemberGeometry geometry = analysis::FormMemberGeometry(
        model.node.x.At(at_i), model.node.y.At(at_i), model.node.z.At(at_i), model.node.x.At(at_j),
        model.node.y.At(at_j), model.node.z.At(at_j));
    analysis::Matrix12 t;
    analysis::RotationMatrix(geometry,
                             analysis::FormRotationAngle(model.member.rotation_angle(member)), t);
    Axes axes{};
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 3; ++c) {
        // Matrix12 counts from 1 and Axes from 0; only the first 3 by 3 block is copied.
        axes[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] = t(r + 1, c + 1);
      }
    }
    return axes;
  } catch (const common::NumberedError&) {
    // Names the member in place of a bare error number, and Main prints this text as it stands.
    throw InputError("member " + std::to_string(member) +
                     " has no axes: its end nodes are outside the model or coincide");
  }
}

std::array<double, 3> ToStructure(const Axes& axes, const std::array<double, 3>& v) {
  std::array<double, 3> out{};
  for (std::size_t c = 0; c < 3; ++c) {
    // Summing over the rows applies the transpose: with x axis (0, 1, 0), v = (5, 0, 0) gives (0,
    // 5, 0).
    for (std::size_t r = 0; r < 3; ++r) out[c] += axes[r][c] * v[r];
  }
  return out;
}

}  // namespace tool
