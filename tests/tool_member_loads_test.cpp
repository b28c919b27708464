// Fixed-end forces and internal forces of member loads against beam tables:
// fixed at both ends, propped, hinged at one end, simply supported, under
// uniform, triangular and point loads and a concentrated moment; and the
// statics every load must satisfy.

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "spframe_tool/member_loads.h"

namespace tool {
namespace {

using Kind = MemberLoad::Kind;

MemberLoad Uniform(double from, double to, Vector3 w) {
  return {Kind::Distributed, from, to, w, w};
}
MemberLoad Linear(double from, double to, Vector3 w1, Vector3 w2) {
  return {Kind::Distributed, from, to, w1, w2};
}
MemberLoad Force(double at, Vector3 p) { return {Kind::Force, at, at, p, {}}; }
MemberLoad Moment(double at, Vector3 c) { return {Kind::Moment, at, at, c, {}}; }

EndReleases Hinges(bool my_i, bool my_j, bool mz_i = false, bool mz_j = false) {
  EndReleases r;
  r.my_i = my_i;
  r.my_j = my_j;
  r.mz_i = mz_i;
  r.mz_j = mz_j;
  return r;
}

// Indices into the twelve end forces.
enum { Ni, Qyi, Qzi, Mti, Myi, Mzi, Nj, Qyj, Qzj, Mtj, Myj, Mzj };

// A beam of L = 6 m along member x with w = 1.5 t/m or P = 4 t acting downwards
// (along -z); the expected end actions are those of the beam tables, with the
// signs of the report: the node pushes the member up (Qz > 0), and at a held
// end the moment My opposes the sag (negative at end i, positive at end j).
TEST(FixedEndForces, MatchTheBeamTables) {
  const double L = 6.0, w = 1.5, P = 4.0;
  const struct {
    std::string name;
    std::vector<MemberLoad> loads;
    EndReleases releases;
    double qzi, qzj, myi, myj;
  } cases[] = {
      {"fixed-fixed uniform: wL/2, wL^2/12",
       {Uniform(0, L, {0, 0, -w})},
       {},
       w * L / 2,
       w * L / 2,
       -w * L * L / 12,
       w * L * L / 12},
      {"propped (hinge at j) uniform: 5wL/8, 3wL/8, wL^2/8",
       {Uniform(0, L, {0, 0, -w})},
       Hinges(false, true),
       5 * w * L / 8,
       3 * w * L / 8,
       -w * L * L / 8,
       0},
      {"hinge at i uniform: 3wL/8, 5wL/8, wL^2/8",
       {Uniform(0, L, {0, 0, -w})},
       Hinges(true, false),
       3 * w * L / 8,
       5 * w * L / 8,
       0,
       w * L * L / 8},
      {"simply supported uniform: wL/2, no moments",
       {Uniform(0, L, {0, 0, -w})},
       Hinges(true, true),
       w * L / 2,
       w * L / 2,
       0,
       0},
      {"fixed-fixed point at a third: 20P/27, 7P/27, 4PL/27, 2PL/27",
       {Force(L / 3, {0, 0, -P})},
       {},
       20 * P / 27,
       7 * P / 27,
       -4 * P * L / 27,
       2 * P * L / 27},
      {"propped point at mid-span: 11P/16, 5P/16, 3PL/16",
       {Force(L / 2, {0, 0, -P})},
       Hinges(false, true),
       11 * P / 16,
       5 * P / 16,
       -3 * P * L / 16,
       0},
      {"fixed-fixed triangle rising to j: 3wL/20, 7wL/20, wL^2/30, wL^2/20",
       {Linear(0, L, {0, 0, 0}, {0, 0, -w})},
       {},
       3 * w * L / 20,
       7 * w * L / 20,
       -w * L * L / 30,
       w * L * L / 20},
      {"fixed-fixed trapezoid = uniform + triangle",
       {Linear(0, L, {0, 0, -w}, {0, 0, -3 * w})},
       {},
       w * L / 2 + 2 * 3 * w * L / 20,
       w * L / 2 + 2 * 7 * w * L / 20,
       -w * L * L / 12 - 2 * w * L * L / 30,
       w * L * L / 12 + 2 * w * L * L / 20},
      {"fixed-fixed uniform over the first half: 13wL/32, 3wL/32, 11wL^2/192, 5wL^2/192",
       {Uniform(0, L / 2, {0, 0, -w})},
       {},
       13 * w * L / 32,
       3 * w * L / 32,
       -11 * w * L * L / 192,
       5 * w * L * L / 192},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const EndForces12 f = FixedEndForces(L, c.loads, c.releases);
    EXPECT_NEAR(f[Qzi], c.qzi, 1e-12);
    EXPECT_NEAR(f[Qzj], c.qzj, 1e-12);
    EXPECT_NEAR(f[Myi], c.myi, 1e-12);
    EXPECT_NEAR(f[Myj], c.myj, 1e-12);
    for (const int other : {Ni, Qyi, Mti, Mzi, Nj, Qyj, Mtj, Mzj}) EXPECT_EQ(f[other], 0.0);
  }
}

// The plane x-y: a load along +y is pushed back along -y, and the moment about
// z has the opposite sense of the one about y for the same picture.
TEST(FixedEndForces, PlaneXYAxialTorsionAndMoments) {
  const double L = 4.0;
  EndForces12 f = FixedEndForces(L, {Uniform(0, L, {0, 2, 0})}, {});
  EXPECT_NEAR(f[Qyi], -4, 1e-12);
  EXPECT_NEAR(f[Qyj], -4, 1e-12);
  EXPECT_NEAR(f[Mzi], -2 * L * L / 12, 1e-12);
  EXPECT_NEAR(f[Mzj], 2 * L * L / 12, 1e-12);
  // Hinged about z at end j: the moment goes to end i, 1.5 times as large.
  f = FixedEndForces(L, {Uniform(0, L, {0, 2, 0})}, Hinges(false, false, false, true));
  EXPECT_NEAR(f[Mzi], -2 * L * L / 8, 1e-12);
  EXPECT_EQ(f[Mzj], 0.0);
  // Axial force and torque at a quarter: the nearer end takes three quarters.
  f = FixedEndForces(L, {Force(1, {8, 0, 0}), Moment(1, {2, 0, 0})}, {});
  EXPECT_NEAR(f[Ni], -6, 1e-12);
  EXPECT_NEAR(f[Nj], -2, 1e-12);
  EXPECT_NEAR(f[Mti], -1.5, 1e-12);
  EXPECT_NEAR(f[Mtj], -0.5, 1e-12);
  // A moment M at mid-span of a fixed beam: M/4 at each end, shears 3M/2L.
  const double M = 3.0;
  f = FixedEndForces(L, {Moment(L / 2, {0, 0, M})}, {});
  EXPECT_NEAR(f[Mzi], M / 4, 1e-12);
  EXPECT_NEAR(f[Mzj], M / 4, 1e-12);
  EXPECT_NEAR(f[Qyi], 3 * M / (2 * L), 1e-12);
  EXPECT_NEAR(f[Qyj], -3 * M / (2 * L), 1e-12);
  f = FixedEndForces(L, {Moment(L / 2, {0, M, 0})}, {});
  EXPECT_NEAR(f[Myi], M / 4, 1e-12);
  EXPECT_NEAR(f[Myj], M / 4, 1e-12);
  EXPECT_NEAR(f[Qzi], -3 * M / (2 * L), 1e-12);
}

// Random loads in every direction on members with every release: the end
// actions balance the loads (forces, and moments about end i), the internal
// forces start at minus the end-i actions and end at the end-j actions, and a
// released end carries no moment.
TEST(FixedEndForces, BalanceTheLoadsAndJoinTheEnds) {
  std::mt19937 random(3);
  std::uniform_real_distribution<double> value(-3, 3), place(0, 5);
  const double L = 5.0;
  for (int trial = 0; trial < 64; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    const double a = place(random), b = place(random);
    const std::vector<MemberLoad> loads = {
        Linear(std::min(a, b), std::max(a, b), {value(random), value(random), value(random)},
               {value(random), value(random), value(random)}),
        Force(place(random), {value(random), value(random), value(random)}),
        Moment(place(random), {value(random), value(random), value(random)})};
    const EndReleases releases = Hinges(trial & 1, trial & 2, trial & 4, trial & 8);
    const EndForces12 f = FixedEndForces(L, loads, releases);
    const auto resultant = LoadResultant(loads);
    for (std::size_t c = 0; c < 3; ++c) {
      EXPECT_NEAR(f[c] + f[c + 6] + resultant[0][c], 0, 1e-12);
    }
    // Moments about end i: both ends' moments, end j's forces at L ex.
    EXPECT_NEAR(f[Mti] + f[Mtj] + resultant[1][0], 0, 1e-12);
    EXPECT_NEAR(f[Myi] + f[Myj] - L * f[Qzj] + resultant[1][1], 0, 1e-11);
    EXPECT_NEAR(f[Mzi] + f[Mzj] + L * f[Qyj] + resultant[1][2], 0, 1e-11);
    if (releases.my_i) {
      EXPECT_EQ(f[Myi], 0.0);
    }
    if (releases.my_j) {
      EXPECT_EQ(f[Myj], 0.0);
    }
    if (releases.mz_i) {
      EXPECT_EQ(f[Mzi], 0.0);
    }
    if (releases.mz_j) {
      EXPECT_EQ(f[Mzj], 0.0);
    }
    const SectionValues6 start = SectionForces(f, loads, 0, false);
    const SectionValues6 end = SectionForces(f, loads, L, true);
    for (std::size_t c = 0; c < 6; ++c) {
      EXPECT_NEAR(start[c], -f[c], 1e-12);
      EXPECT_NEAR(end[c], f[c + 6], 1e-11);
    }
  }
}

// The internal moment of a simply supported beam: wL^2/8 at mid-span under a
// uniform load, Pab/L under the point load, with the shear's jump there.
TEST(SectionForces, SimplySupportedBeam) {
  const double L = 6.0, w = 2.0, P = 3.0;
  std::vector<MemberLoad> loads = {Uniform(0, L, {0, 0, -w})};
  EndForces12 f = FixedEndForces(L, loads, Hinges(true, true));
  // Sagging: the part beyond the section turns the near part about -y.
  EXPECT_NEAR(SectionForces(f, loads, L / 2, false)[4], -w * L * L / 8, 1e-12);
  EXPECT_NEAR(SectionForces(f, loads, L / 2, false)[2], 0, 1e-12);
  loads = {Force(2, {0, 0, -P})};
  f = FixedEndForces(L, loads, Hinges(true, true));
  EXPECT_NEAR(SectionForces(f, loads, 2, false)[4], -P * 2 * 4 / L, 1e-12);
  EXPECT_NEAR(SectionForces(f, loads, 2, false)[2] - SectionForces(f, loads, 2, true)[2], -P,
              1e-12);
}

}  // namespace
}  // namespace tool
