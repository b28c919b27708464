/*
 * Forms a member in two steps: FormRotationPart leaves T, P and the first block of text, and
 * FormStiffnessPart makes G and the second block from them, so it must come after.
 * FormMembersAhead runs both over a batch on the team, with pass j working in formed[j].
 */
#include "analysis/members/member_forming.h"

#include <cstddef>
#include <cstdint>

namespace analysis {
namespace {

using ld = long double;

// As far as the member goes without raising: an error here is raised again by
// the member loop, which forms the missing part itself at its own point.
void FormAhead(const FrameModel& model, float member, FormedMember& formed,
               const std::function<void(FormedMember&)>& locate) {
  // Clears the marks of an earlier use before anything can throw; otherwise a member that fails
  // could still show Complete.
  formed.stage = FormedMember::Stage::None;
  formed.located = false;
  try {
    FormRotationPart(model, member, formed);
    FormStiffnessPart(formed);
    // A throw here leaves the stage Complete and located false: the matrices and lines are whole,
    // only the cell positions are not.
    locate(formed);
    formed.located = true;
  } catch (...) {
  }
}

}  // namespace

void FormRotationPart(const FrameModel& model, float member, FormedMember& formed) {
  MemberLocalStiffness(model, member, formed.geometry, formed.local);
  const RotationAngle angle =
      FormRotationAngle(model.member.rotation_angle.At(static_cast<ld>(member)));
  RotationMatrix(formed.geometry, angle, formed.rotation);
  MemberRotationProduct(formed.local, formed.rotation, formed.product);
  formed.node_i = model.member.first_node.At(static_cast<ld>(member));
  formed.node_j = model.member.second_node.At(static_cast<ld>(member));
  FormatMemberLines(formed.rotation, true, formed.rotation_lines);
  // Set last, so a throw above leaves the old stage even though some matrices may already be
  // overwritten.
  formed.stage = FormedMember::Stage::Rotation;
}

void FormStiffnessPart(FormedMember& formed) {
  MemberGlobalStiffness(formed.rotation, formed.product, formed.global);
  FormatMemberLines(formed.global, false, formed.stiffness_lines);
  formed.stage = FormedMember::Stage::Complete;
}

void FormMembersAhead(const FrameModel& model, const std::vector<float>& members,
                      std::vector<FormedMember>& formed, threads::WorkTeam& team,
                      const std::function<void()>& poll,
                      const std::function<void(FormedMember&)>& locate) {
  const auto count = static_cast<std::int32_t>(members.size());
  team.Run(
      0, count - 1,
      [&](std::int32_t j) {
        const auto at = static_cast<std::size_t>(j);
        FormAhead(model, members[at], formed[at], locate);
        return true;
      },
      poll);
}

}  // namespace analysis
