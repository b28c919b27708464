#pragma once

// What the member loop works out for one member before it writes or adds
// anything: its matrices, its end nodes and the text of its two work-file
// blocks. Forming reads only the model, so the members of a run can be formed
// on several threads ahead of the loop, which then writes and adds them in file
// order; a member whose forming raised is formed again by the loop itself, at
// the point where it would have raised.

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "analysis/members/member_rotation.h"
#include "analysis/members/member_stiffness.h"
#include "analysis/model/frame_model.h"
#include "threads/work_team.h"

namespace analysis {

struct FormedMember {
  // How far forming got: nothing yet, up to the "femrot.txt" block, or all.
  enum class Stage { None, Rotation, Complete };
  Stage stage = Stage::None;
  MemberGeometry geometry;
  Matrix12 local;     // MemberLocalStiffness K
  Matrix12 rotation;  // RotationMatrix T
  Matrix12 product;   // MemberRotationProduct P = K x T
  Matrix12 global;    // MemberGlobalStiffness G = T^T x P
  float node_i = 0;
  float node_j = 0;
  MemberBlockLines rotation_lines;   // T's block
  MemberBlockLines stiffness_lines;  // G's block
  // Where G's 144 additions go in a stiffness kept by its pattern, and what
  // they add, in the order they are made; `located` when all were found.
  bool located = false;
  std::array<std::int64_t, 144> cells{};
  std::array<double, 144> addends{};
};

// Everything before the member's "femrot.txt" block: K, T, P, the end nodes and
// the lines of T. Raises what the member loop raises there (a subscript beyond a
// table, two ends at one node); the stage is then left as it was.
void FormRotationPart(const FrameModel& model, float member, FormedMember& formed);

// G and its lines, from T and P.
void FormStiffnessPart(FormedMember& formed);

// Forms members[j] into formed[j] for every j, as far as each goes without
// raising, on the team's threads and the calling thread, which calls poll()
// between its chunks; `locate` then runs on each member formed whole and sets
// `located` if it does not raise. formed must be at least as long as members.
void FormMembersAhead(const FrameModel& model, const std::vector<float>& members,
                      std::vector<FormedMember>& formed, threads::WorkTeam& team,
                      const std::function<void()>& poll,
                      const std::function<void(FormedMember&)>& locate);

}  // namespace analysis
