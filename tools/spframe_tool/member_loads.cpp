#include "spframe_tool/member_loads.h"

#include <cmath>

namespace tool {

namespace {

using ld = long double;
using Forces = std::array<ld, 12>;

ld Wide(double v) { return static_cast<ld>(v); }

// Three-point Gauss-Legendre on [-1, 1]: exact for polynomials up to degree 5,
// and a linear load times the cubic influence of a point load is of degree 4.
constexpr ld kGaussPoint = 0.774596669241483377035853079956479922L;  // sqrt(3/5)
constexpr std::array<ld, 3> kGaussX = {-kGaussPoint, 0.0L, kGaussPoint};
constexpr std::array<ld, 3> kGaussW = {5.0L / 9.0L, 8.0L / 9.0L, 5.0L / 9.0L};

// A force (px, py, pz) at a on a member held at both ends. Plane x-y: the force
// along y with the moment about z; plane x-z: along z with the moment about y,
// whose sense is opposite (x cross z is -y).
void AddForce(ld length, ld a, ld px, ld py, ld pz, Forces& f) {
  const ld b = length - a;
  const ld l2 = length * length, l3 = l2 * length;
  f[0] -= px * b / length;
  f[6] -= px * a / length;
  const ld shear_i = b * b * (length + 2 * a) / l3, shear_j = a * a * (length + 2 * b) / l3;
  const ld moment_i = a * b * b / l2, moment_j = a * a * b / l2;
  f[1] -= py * shear_i;
  f[7] -= py * shear_j;
  f[5] -= py * moment_i;
  f[11] += py * moment_j;
  f[2] -= pz * shear_i;
  f[8] -= pz * shear_j;
  f[4] += pz * moment_i;
  f[10] -= pz * moment_j;
}

// A moment (cx, cy, cz) at a: the derivative of the force's actions along the
// member (a couple is two opposite forces close together).
void AddMoment(ld length, ld a, ld cx, ld cy, ld cz, Forces& f) {
  const ld b = length - a;
  const ld l2 = length * length, l3 = l2 * length;
  f[3] -= cx * b / length;
  f[9] -= cx * a / length;
  const ld shear = 6 * a * b / l3;
  const ld moment_i = b * (2 * a - b) / l2, moment_j = a * (2 * b - a) / l2;
  f[1] += cz * shear;
  f[7] -= cz * shear;
  f[5] += cz * moment_i;
  f[11] += cz * moment_j;
  f[2] -= cy * shear;
  f[8] += cy * shear;
  f[4] += cy * moment_i;
  f[10] += cy * moment_j;
}

void AddDistributed(ld length, const MemberLoad& load, Forces& f) {
  const ld from = static_cast<ld>(load.from), to = static_cast<ld>(load.to);
  const ld half = (to - from) / 2, middle = (to + from) / 2;
  if (half <= 0) return;
  for (std::size_t g = 0; g < 3; ++g) {
    const ld s = middle + half * kGaussX[g];
    const ld t = (s - from) / (to - from);
    std::array<ld, 3> w{};
    for (std::size_t c = 0; c < 3; ++c) {
      w[c] = (static_cast<ld>(load.start[c]) * (1 - t) + static_cast<ld>(load.end[c]) * t) * half *
             kGaussW[g];
    }
    AddForce(length, s, w[0], w[1], w[2], f);
  }
}

// The plane's stiffness with E I = 1 in the order (translation i, rotation i,
// translation j, rotation j); `sign` is +1 for plane x-y (rotation about z) and
// -1 for plane x-z (about y).
std::array<std::array<ld, 4>, 4> PlaneStiffness(ld length, ld sign) {
  const ld l = length, l2 = l * l, l3 = l2 * l;
  const ld c = 6 * sign / l2;
  return {{{12 / l3, c, -12 / l3, c},
           {c, 4 / l, -c, 2 / l},
           {-12 / l3, -c, 12 / l3, -c},
           {c, 2 / l, -c, 4 / l}}};
}

// Frees the released rotations of one plane: the rotations d_R that bring the
// released end moments to zero, and what they add to the other end actions,
// f - K(:, R) K(R, R)^-1 f(R).
void Release(ld length, ld sign, const std::array<std::size_t, 4>& at, bool free_i, bool free_j,
             Forces& f) {
  if (!free_i && !free_j) return;
  const auto k = PlaneStiffness(length, sign);
  std::array<ld, 4> d{};
  if (free_i && free_j) {
    // [4 2; 2 4] / l, inverted
    const ld mi = f[at[1]], mj = f[at[3]];
    d[1] = -length * (4 * mi - 2 * mj) / 12;
    d[3] = -length * (4 * mj - 2 * mi) / 12;
  } else if (free_i) {
    d[1] = -f[at[1]] / k[1][1];
  } else {
    d[3] = -f[at[3]] / k[3][3];
  }
  for (std::size_t r = 0; r < 4; ++r) {
    f[at[r]] += k[r][1] * d[1] + k[r][3] * d[3];
  }
  if (free_i) f[at[1]] = 0;
  if (free_j) f[at[3]] = 0;
}

}  // namespace

MemberLoad MemberLoad::Scaled(double factor) const {
  MemberLoad scaled = *this;
  for (std::size_t c = 0; c < 3; ++c) {
    scaled.start[c] = static_cast<double>(static_cast<ld>(start[c]) * static_cast<ld>(factor));
    scaled.end[c] = static_cast<double>(static_cast<ld>(end[c]) * static_cast<ld>(factor));
  }
  return scaled;
}

EndReleases ReleasesOf(const analysis::Matrix12& k) {
  EndReleases r;
  r.my_i = k(5, 5) == 0.0;
  r.mz_i = k(6, 6) == 0.0;
  r.my_j = k(11, 11) == 0.0;
  r.mz_j = k(12, 12) == 0.0;
  r.torsion = k(4, 4) == 0.0;
  return r;
}

EndForces12 FixedEndForces(double length, const std::vector<MemberLoad>& loads,
                           const EndReleases& releases) {
  const ld l = static_cast<ld>(length);
  Forces f{};
  for (const MemberLoad& load : loads) {
    switch (load.kind) {
      case MemberLoad::Kind::Distributed:
        AddDistributed(l, load, f);
        break;
      case MemberLoad::Kind::Force:
        AddForce(l, Wide(load.from), Wide(load.start[0]), Wide(load.start[1]), Wide(load.start[2]),
                 f);
        break;
      case MemberLoad::Kind::Moment:
        AddMoment(l, Wide(load.from), Wide(load.start[0]), Wide(load.start[1]), Wide(load.start[2]),
                  f);
        break;
    }
  }
  Release(l, 1, {1, 5, 7, 11}, releases.mz_i, releases.mz_j, f);
  Release(l, -1, {2, 4, 8, 10}, releases.my_i, releases.my_j, f);
  EndForces12 out{};
  for (std::size_t c = 0; c < 12; ++c) out[c] = static_cast<double>(f[c]);
  return out;
}

namespace {

// The force and moment about point x of the loads on [0, x] (a concentrated
// load at x when `after`): the distributed part in closed form for a linear load.
void AddLoadsUpTo(const std::vector<MemberLoad>& loads, ld x, bool after, std::array<ld, 3>& force,
                  std::array<ld, 3>& moment) {
  // A force F along the member axes at position s, seen from the section at x:
  // its moment is (s - x) ex cross F = (0, -(s - x) Fz, (s - x) Fy).
  const auto add_force = [&](ld s, ld fx, ld fy, ld fz) {
    force[0] += fx;
    force[1] += fy;
    force[2] += fz;
    moment[1] -= (s - x) * fz;
    moment[2] += (s - x) * fy;
  };
  for (const MemberLoad& load : loads) {
    const ld from = Wide(load.from);
    if (load.kind != MemberLoad::Kind::Distributed) {
      if (from > x || (from == x && !after)) continue;
      if (load.kind == MemberLoad::Kind::Force) {
        add_force(from, Wide(load.start[0]), Wide(load.start[1]), Wide(load.start[2]));
      } else {
        for (std::size_t c = 0; c < 3; ++c) moment[c] += Wide(load.start[c]);
      }
      continue;
    }
    const ld to = Wide(load.to);
    if (to <= from || x <= from) continue;
    const ld end = std::min(x, to);
    // w(s) = w0 + k (s - from) over [from, end]: its integral and first moment.
    const ld span = end - from;
    for (std::size_t c = 0; c < 3; ++c) {
      const ld w0 = Wide(load.start[c]);
      const ld k = (static_cast<ld>(load.end[c]) - w0) / (to - from);
      const ld total = w0 * span + k * span * span / 2;
      // integral of (s - x) w(s) ds
      const ld first = w0 * (span * span / 2 - (x - from) * span) +
                       k * (span * span * span / 3 - (x - from) * span * span / 2);
      force[c] += total;
      if (c == 1) moment[2] += first;
      if (c == 2) moment[1] -= first;
    }
  }
}

}  // namespace

SectionValues6 SectionForces(const EndForces12& e, const std::vector<MemberLoad>& loads, double x,
                             bool after) {
  const ld at = Wide(x);
  std::array<ld, 3> force = {Wide(e[0]), Wide(e[1]), Wide(e[2])};
  // The end-i moments, and the end-i force's moment about the section:
  // (0 - x) ex cross F.
  std::array<ld, 3> moment = {Wide(e[3]), Wide(e[4]) + at * Wide(e[2]),
                              Wide(e[5]) - at * Wide(e[1])};
  AddLoadsUpTo(loads, at, after, force, moment);
  SectionValues6 out{};
  for (std::size_t c = 0; c < 3; ++c) {
    out[c] = static_cast<double>(-force[c]);
    out[c + 3] = static_cast<double>(-moment[c]);
  }
  return out;
}

std::array<Vector3, 2> LoadResultant(const std::vector<MemberLoad>& loads) {
  std::array<ld, 3> force{}, moment{};
  std::array<Vector3, 2> out{};
  for (const MemberLoad& load : loads) {
    std::array<ld, 3> f{}, m{};
    const ld x = load.kind == MemberLoad::Kind::Distributed ? static_cast<ld>(load.to)
                                                            : static_cast<ld>(load.from);
    AddLoadsUpTo({load}, x, true, f, m);
    // m is about x; about end i it is m + (x ex) cross f.
    m[1] -= x * f[2];
    m[2] += x * f[1];
    for (std::size_t c = 0; c < 3; ++c) {
      force[c] += f[c];
      moment[c] += m[c];
    }
  }
  for (std::size_t c = 0; c < 3; ++c) {
    out[0][c] = static_cast<double>(force[c]);
    out[1][c] = static_cast<double>(moment[c]);
  }
  return out;
}

}  // namespace tool
