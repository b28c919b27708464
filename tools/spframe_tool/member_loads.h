#pragma once

// Loads along a member, in member axes (x from end i to end j): distributed,
// linearly varying over part of the member or all of it, and concentrated
// forces and moments. Their fixed-end forces are what the nodes exert on the
// member's ends when the ends are held (a released end rotation carries no
// moment); the structure is then solved with their opposites as nodal loads,
// and they are added back to the end forces. Units: m, t, t/m, t m.

#include <array>
#include <vector>

#include "analysis/members/member_stiffness.h"

namespace tool {

using Vector3 = std::array<double, 3>;
// N Qy Qz Mt My Mz at end i (0..5), then at end j (6..11), in member axes: the
// forces and moments that the nodes exert on the member's ends.
using EndForces12 = std::array<double, 12>;
// N Qy Qz Mt My Mz at one place along the member.
using SectionValues6 = std::array<double, 6>;

struct MemberLoad {
  enum class Kind { Distributed, Force, Moment };
  Kind kind = Kind::Distributed;
  double from = 0;  // m from end i; a concentrated load stands here
  double to = 0;    // m from end i, the end of a distributed load
  Vector3 start{};  // t/m at `from` (distributed), t (force) or t m (moment)
  Vector3 end{};    // t/m at `to` (distributed)

  MemberLoad Scaled(double factor) const;
};

// Which end actions a member does not carry: the bending moment about member
// y or z at either end, and the torsion.
struct EndReleases {
  bool my_i = false, mz_i = false, my_j = false, mz_j = false;
  bool torsion = false;
};

// The releases as the member's own stiffness in member axes has them: a
// rotation whose diagonal is 0 carries no moment (a hinge, a pin-ended bar, or
// a section without stiffness in that plane).
EndReleases ReleasesOf(const analysis::Matrix12& local_stiffness);

// The fixed-end forces of the loads on a member of `length` m with those
// releases, summed in extended precision.
EndForces12 FixedEndForces(double length, const std::vector<MemberLoad>& loads,
                           const EndReleases& releases);

// The internal forces at x m from end i: what the part of the member beyond x
// (towards end j) exerts on the part towards end i, in member axes, moments
// about the section (N positive in tension). At x = 0 they are minus the
// end-i forces, at x = length the end-j forces. A concentrated load at x counts
// when `after` is set.
SectionValues6 SectionForces(const EndForces12& end_forces, const std::vector<MemberLoad>& loads,
                             double x, bool after);

// The resultant of the loads, force (t) and moment about end i (t m), in
// member axes.
std::array<Vector3, 2> LoadResultant(const std::vector<MemberLoad>& loads);

}  // namespace tool
