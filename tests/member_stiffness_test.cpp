#include "analysis/members/member_stiffness.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "common/error_number.h"
#include "support/raised.h"

namespace analysis {
namespace {

struct GeometryCase {
  const char* name;
  float xi, yi, zi, xj, yj, zj;
  float L, Lxy;
  double cb, sb, cg, sg;
};

TEST(MemberGeometryTest, DirectionsOfTypicalMembers) {
  const GeometryCase cases[] = {
      {"along +X", 0, 0, 0, 1, 0, 0, 100, 100, 1, 0, 1, 0},
      {"along -X", 3, 0, 0, 0, 0, 0, 300, 300, -1, 0, 1, 0},
      {"parallel to +Z", 1, 1, 0, 1, 1, 2, 200, 0, 1, 0, 0, 1},
      {"parallel to -Z", 1, 1, 2, 1, 1, 0, 200, 0, 1, 0, 0, -1},
      {"3-4-5 in plan", 0, 0, 0, 3, 4, 0, 500, 500, 0.6, 0.8, 1, 0},
  };
  for (const GeometryCase& c : cases) {
    SCOPED_TRACE(c.name);
    const MemberGeometry g = FormMemberGeometry(c.xi, c.yi, c.zi, c.xj, c.yj, c.zj);
    EXPECT_EQ(g.L, c.L);
    EXPECT_EQ(g.Lxy, c.Lxy);
    EXPECT_EQ(g.cb, c.cb);
    EXPECT_EQ(g.sb, c.sb);
    EXPECT_EQ(g.cg, c.cg);
    EXPECT_EQ(g.sg, c.sg);
  }
}

// Lengths are rounded once to single from the extended root of the sums taken in
// the written order; the direction quantities divide the stored single lengths.
TEST(MemberGeometryTest, SlopingMemberUsesTheStoredSingleLengths) {
  const MemberGeometry g = FormMemberGeometry(0, 0, 0, 2, 3, 6);
  EXPECT_EQ(g.L, 700.0f);
  EXPECT_EQ(g.Lxy, static_cast<float>(std::sqrt(130000.0L)));
  EXPECT_EQ(g.cb, static_cast<double>(200.0L / static_cast<long double>(g.Lxy)));
  EXPECT_EQ(g.sb, static_cast<double>(300.0L / static_cast<long double>(g.Lxy)));
  EXPECT_EQ(g.cg, static_cast<double>(static_cast<long double>(g.Lxy) / 700.0L));
  EXPECT_EQ(g.sg, static_cast<double>(600.0L / 700.0L));
}

TEST(MemberGeometryTest, ZeroLengthMemberIsZeroByZero) {
  EXPECT_EQ(support::Raised([&] { FormMemberGeometry(1, 2, 3, 1, 2, 3); }),
            common::ErrorNumber::InvalidArgument);
}

TEST(MemberGeometryTest, CentimetreVectorIsRoundedOnceToSingle) {
  // 0.1 m is not exact in single; (0.1f - 0) x 100 rounds once to 10.0000001...
  const MemberGeometry g = FormMemberGeometry(0, 0, 0, 0.1f, 0, 0);
  EXPECT_EQ(g.dx, static_cast<float>(static_cast<long double>(0.1f) * 100));
  EXPECT_EQ(g.L, g.dx);
}

TEST(CoefficientTableTest, SymmetricAndPlanesUncoupled) {
  const int dofs[] = {2, 3, 5, 6, 8, 9, 11, 12};
  const auto xy = [](int d) { return d == 2 || d == 6 || d == 8 || d == 12; };
  for (int r : dofs) {
    for (int c : dofs) {
      EXPECT_EQ(CoefficientTable::At(r, c), CoefficientTable::At(c, r)) << r << "," << c;
      if (xy(r) != xy(c)) {
        EXPECT_EQ(CoefficientTable::At(r, c), 0) << r << "," << c;
      }
    }
  }
  EXPECT_EQ(CoefficientTable::At(2, 6), 6);
  EXPECT_EQ(CoefficientTable::At(3, 5), -6);
  EXPECT_EQ(CoefficientTable::At(11, 5), 2);
  EXPECT_EQ(CoefficientTable::At(1, 1), 0);
}

TEST(StiffnessTermsTest, ProductFirstThenDividedAndRoundedToSingle) {
  MemberGeometry g;
  g.L = 300;
  const SectionValues s{100, 8000, 3000, 500, 2100, 810};
  const StiffnessTerms t = FormStiffnessTerms(g, s);
  EXPECT_EQ(t.ka, 700.0f);
  EXPECT_EQ(t.kt, 1350.0f);
  EXPECT_EQ(t.kz3, static_cast<float>(2100.0L * 3000 / 27000000.0L));
  EXPECT_EQ(t.ky3, static_cast<float>(2100.0L * 8000 / 27000000.0L));
  EXPECT_EQ(t.kz2, static_cast<float>(static_cast<long double>(t.kz3) * 300));
  EXPECT_EQ(t.ky2, static_cast<float>(static_cast<long double>(t.ky3) * 300));
}

// A member with L = 3 (so that kz3 x L is not exact in single) and all terms set.
struct Fixture {
  MemberGeometry g;
  StiffnessTerms t;
  Fixture() {
    g.L = 3;
    t = FormStiffnessTerms(g, SectionValues{1, 5, 7, 11, 1, 13});
  }
};

int NonZeroCells(const Matrix12& k) {
  int count = 0;
  for (int r = 1; r <= 12; ++r) {
    for (int c = 1; c <= 12; ++c) count += k(r, c) != 0;
  }
  return count;
}

bool PlaneIsZero(const Matrix12& k, std::vector<int> dofs) {
  for (int r : dofs) {
    for (int c : dofs) {
      if (k(r, c) != 0) return false;
    }
  }
  return true;
}

const std::vector<int> kXZ = {3, 5, 9, 11};
const std::vector<int> kXY = {2, 6, 8, 12};

TEST(MemberLocalStiffnessTest, ReleaseCodesSelectTheCells) {
  struct Case {
    const char* code;
    int non_zero;
    bool torsion, xz_zero, xy_zero;
  };
  const Case cases[] = {
      {"1111", 4, false, true, true},          {"11111", 8, true, true, true},
      {"0000", 40, true, false, false},        {"", 40, true, false, false},
      {"2222", 40, true, false, false},        {"1", 40, true, false, false},
      {"0101", 24, true, false, true},         {"1010", 24, true, true, false},
      {"011", 9 + 8 + 16, true, false, false},
  };
  const Fixture f;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("code \"") + c.code + "\"");
    Matrix12 k;
    k(5, 5) = 99;  // must be cleared
    FormLocalStiffness(f.g, f.t, c.code, k);
    EXPECT_EQ(NonZeroCells(k), c.non_zero);
    EXPECT_EQ(k(1, 1), f.t.ka);
    EXPECT_EQ(k(7, 1), -f.t.ka);
    EXPECT_EQ(k(4, 4) != 0, c.torsion);
    EXPECT_EQ(PlaneIsZero(k, kXZ), c.xz_zero);
    EXPECT_EQ(PlaneIsZero(k, kXY), c.xy_zero);
  }
}

// Hand-picked terms whose four base values differ in each plane, so that every
// cell shows which base it took: with L = 4, plane x-y has kz3 = 2, kz3 L = 8,
// kz2 = 5, kz2 L = 20; plane x-z has ky3 = 3, ky3 L = 12, ky2 = 7, ky2 L = 28.
// The blocks below are those bases times the rigid or hinged coefficients,
// worked by hand; rows and columns run t_i, r_i, t_j, r_j of the plane.
using Block = std::array<std::array<double, 4>, 4>;

struct PlaneCase {
  const char* code;
  Block xy;  // DOFs 2, 6, 8, 12
  Block xz;  // DOFs 3, 5, 9, 11
};

const Block kRigidXY = {
    {{24, 30, -24, 30}, {48, 80, -48, 40}, {-24, -30, 24, -30}, {48, 40, -48, 80}}};
const Block kRigidXZ = {
    {{36, -42, -36, -42}, {-72, 112, 72, 56}, {-36, 42, 36, 42}, {-72, 56, 72, 112}}};

TEST(MemberLocalStiffnessTest, BendingCellsAreBaseTimesCoefficient) {
  const PlaneCase cases[] = {
      {"0000", kRigidXY, kRigidXZ},
      // Pair A (characters 1, 3) "10": plane x-z hinged at end i.
      {"1000", kRigidXY, {{{9, 0, -9, -21}, {0, 0, 0, 0}, {-9, 0, 9, 21}, {-36, 0, 36, 84}}}},
      // Pair A "01": plane x-z hinged at end j.
      {"0010", kRigidXY, {{{9, -21, -9, 0}, {-36, 84, 36, 0}, {-9, 21, 9, 0}, {0, 0, 0, 0}}}},
      // Pair B (characters 2, 4) "10": plane x-y hinged at end i.
      {"0100", {{{6, 0, -6, 15}, {0, 0, 0, 0}, {-6, 0, 6, -15}, {24, 0, -24, 60}}}, kRigidXZ},
      // Pair B "01": plane x-y hinged at end j.
      {"0001", {{{6, 15, -6, 0}, {24, 60, -24, 0}, {-6, -15, 6, 0}, {0, 0, 0, 0}}}, kRigidXZ},
  };
  MemberGeometry g;
  g.L = 4;
  const StiffnessTerms t{13, 11, 2, 3, 5, 7};  // ka, kt, kz3, ky3, kz2, ky2
  for (const PlaneCase& c : cases) {
    SCOPED_TRACE(std::string("code ") + c.code);
    Matrix12 k;
    FormLocalStiffness(g, t, c.code, k);
    for (std::size_t r = 0; r < 4; ++r) {
      for (std::size_t col = 0; col < 4; ++col) {
        EXPECT_EQ(k(kXY[r], kXY[col]), c.xy[r][col]) << "x-y " << kXY[r] << "," << kXY[col];
        EXPECT_EQ(k(kXZ[r], kXZ[col]), c.xz[r][col]) << "x-z " << kXZ[r] << "," << kXZ[col];
        EXPECT_EQ(k(kXY[r], kXZ[col]), 0) << "planes coupled";
      }
    }
    EXPECT_EQ(k(1, 1), 13);
    EXPECT_EQ(k(1, 7), -13);
    EXPECT_EQ(k(4, 4), 11);
    EXPECT_EQ(k(10, 4), -11);
  }
}

// kz3 x L is kept in double: with kz3 = 1 + 2^-23 and L = 3 the product
// 3 + 3 x 2^-23 needs 25 bits, so a rounding to single would change K(6, 2).
TEST(MemberLocalStiffnessTest, ProductWithLengthIsKeptInDouble) {
  MemberGeometry g;
  g.L = 3;
  StiffnessTerms t;
  t.kz3 = 1.0f + 1.0f / 8388608.0f;
  t.kz2 = 3;
  Matrix12 k;
  FormLocalStiffness(g, t, "0000", k);
  EXPECT_EQ(k(6, 2), 18.0 + 18.0 / 8388608.0);  // 6 (3 + 3 x 2^-23)
  EXPECT_EQ(k(2, 6), 18.0);                     // 6 kz2, the single term itself
}

// A cantilever fixed at end i, load P along local y at end j: the 2 x 2 system of
// end j's (uy, rz) gives the tip deflection P L^3 / 3EI and the rotation
// P L^2 / 2EI, and K x d gives the support reactions -P and the moment P L.
TEST(MemberLocalStiffnessTest, CantileverDeflectsAsBeamTheoryPredicts) {
  const float length = 300;
  const float E = 2100, I = 3000;
  const double P = 2;
  MemberGeometry g = FormMemberGeometry(0, 0, 0, 3, 0, 0);
  ASSERT_EQ(g.L, length);
  Matrix12 k;
  FormLocalStiffness(g, FormStiffnessTerms(g, SectionValues{100, 8000, I, 500, E, 810}), "0000", k);
  const double a = k(8, 8), b = k(8, 12), c = k(12, 8), d = k(12, 12);
  const double det = a * d - b * c;
  const double deflection = (d * P) / det;
  const double rotation = (-c * P) / det;
  const double EI = static_cast<double>(E) * static_cast<double>(I);
  const double L = static_cast<double>(length);
  EXPECT_NEAR(deflection, P * L * L * L / (3 * EI), 1e-6 * deflection);
  EXPECT_NEAR(rotation, P * L * L / (2 * EI), 1e-6 * rotation);
  const double shear_i = k(2, 8) * deflection + k(2, 12) * rotation;
  const double moment_i = k(6, 8) * deflection + k(6, 12) * rotation;
  EXPECT_NEAR(shear_i, -P, 1e-6);
  EXPECT_NEAR(moment_i, -P * L, 1e-4);  // the support turns against the load
}

TEST(MemberLocalStiffnessTest, ModelLookupChecksNodeAndSectionNumbers) {
  FrameModel model;
  for (auto* t : {&model.node.x, &model.node.y, &model.node.z}) t->Create(2);
  model.node.x(2) = 3;
  for (auto* t : {&model.member.first_node, &model.member.second_node, &model.member.section_number,
                  &model.member.rotation_angle})
    t->Create(1);
  model.member.release_code.Create(1);
  for (auto* t : {&model.section.A, &model.section.Iy, &model.section.Iz, &model.section.J,
                  &model.section.E, &model.section.G})
    t->Create(1);
  model.section.A(1) = 100;
  model.section.E(1) = 2100;
  model.member.first_node(1) = 1;
  model.member.second_node(1) = 2;
  model.member.section_number(1) = 1;
  MemberGeometry g;
  Matrix12 k;
  MemberLocalStiffness(model, 1, g, k);
  EXPECT_EQ(g.L, 300);
  EXPECT_EQ(k(1, 1), 700);

  struct Case {
    const char* name;
    float first, second, section;
  };
  const Case bad[] = {{"end j beyond the nodes", 1, 3, 1},
                      {"end i before the first node", -1, 2, 1},
                      {"section beyond the sections", 1, 2, 2}};
  for (const Case& c : bad) {
    SCOPED_TRACE(c.name);
    model.member.first_node(1) = c.first;
    model.member.second_node(1) = c.second;
    model.member.section_number(1) = c.section;
    EXPECT_EQ(support::Raised([&] { MemberLocalStiffness(model, 1, g, k); }),
              common::ErrorNumber::SubscriptOutOfRange);
  }
}

}  // namespace
}  // namespace analysis
