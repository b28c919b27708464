/*
 * Builds a member's 3x3 axes from its end coordinates and rotation angle, and uses such axes to
 * turn member vectors into structure coordinates.
 */
#include "tool/member_axes.h"

#include <string>

#include "analysis/member_rotation.h"
#include "analysis/member_stiffness.h"
#include "common/error_number.h"
#include "tool/tool_error.h"

namespace tool {

std::array<double, 3> NodePosition(const analysis::FrameModel& model, float node) {
  return {model.node.x.At(node), model.node.y.At(node), model.node.z.At(node)};
}

Axes MemberAxes(const analysis::FrameModel& model, std::int32_t member) {
  try {
    const float i = model.member.first_node(member);
    const float j = model.member.second_node(member);
    const analysis::MemberGeometry geometry =
        analysis::FormMemberGeometry(model.node.x.At(i), model.node.y.At(i), model.node.z.At(i),
                                     model.node.x.At(j), model.node.y.At(j), model.node.z.At(j));
    analysis::Matrix12 t;
    analysis::RotationMatrix(geometry,
                             analysis::FormRotationAngle(model.member.rotation_angle(member)), t);
    Axes axes{};
    // Only the leading 3x3 block is kept; t counts from 1 and axes from 0, so t(1, 1) lands in
    // axes[0][0].
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 3; ++c) {
        axes[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] = t(r + 1, c + 1);
      }
    }
    return axes;
  } catch (const common::NumberedError&) {
    // A NumberedError from any step above is rethrown as an InputError that names the member.
    throw InputError("member " + std::to_string(member) +
                     " has no axes: its end nodes are outside the model or coincide");
  }
}

// Adds up the rows of axes weighted by v, a product with the transpose: a first row of (0, 1, 0)
// and v = (5, 0, 0) give (0, 5, 0).
std::array<double, 3> ToStructure(const Axes& axes, const std::array<double, 3>& v) {
  std::array<double, 3> out{};
  for (std::size_t c = 0; c < 3; ++c) {
    for (std::size_t r = 0; r < 3; ++r) out[c] += axes[r][c] * v[r];
  }
  return out;
}

}  // namespace tool
