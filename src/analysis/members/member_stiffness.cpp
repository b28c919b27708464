#include "analysis/members/member_stiffness.h"

#include <cmath>
#include <string>

#include "common/arithmetic.h"

namespace analysis {

using common::Divide;
using common::StoreDouble;
using common::StoreSingle;

namespace {

using ld = long double;

// The bending degrees of freedom in table order, and for each its plane and kind.
constexpr int kBendingDofs[8] = {2, 3, 5, 6, 8, 9, 11, 12};

constexpr int kCoefficients[8][8] = {
    {12, 0, 0, 6, -12, 0, 0, 6}, {0, 12, -6, 0, 0, -12, -6, 0}, {0, -6, 4, 0, 0, 6, 2, 0},
    {6, 0, 0, 4, -6, 0, 0, 2},   {-12, 0, 0, -6, 12, 0, 0, -6}, {0, -12, 6, 0, 0, 12, 6, 0},
    {0, -6, 2, 0, 0, 6, 4, 0},   {6, 0, 0, 2, -6, 0, 0, 4},
};

int BendingPosition(int dof) {
  for (int i = 0; i < 8; ++i) {
    if (kBendingDofs[i] == dof) return i;
  }
  return -1;
}

bool InPlaneXY(int dof) { return dof == 2 || dof == 6 || dof == 8 || dof == 12; }
bool IsRotation(int dof) { return dof == 5 || dof == 6 || dof == 11 || dof == 12; }

// One plane's four degrees of freedom: translation and rotation at end i and end j.
struct PlaneDofs {
  int ti, ri, tj, rj;
};
constexpr PlaneDofs kPlaneXZ{3, 5, 9, 11};
constexpr PlaneDofs kPlaneXY{2, 6, 8, 12};

int Sign(int value) { return (value > 0) - (value < 0); }

// The release rule of one pair ("00", "01", "10", "11"; anything else leaves the
// coefficient alone). "01" hinges end j: cells touched by rj become 0 and the
// remaining cells of the plane 3 x sign; "10" mirrors it for end i; "11" clears
// the plane. Example: pair "10" in plane x-z turns the coefficient -6 of cell
// (11, 3) into -3 and every cell in row or column 5 into 0.
int ApplyRelease(const std::string& pair, const PlaneDofs& plane, int row, int column,
                 int coefficient) {
  const auto touched = [row, column](int dof) { return row == dof || column == dof; };
  if (pair == "01") {
    if (touched(plane.rj)) return 0;
    if (touched(plane.ti) || touched(plane.ri) || touched(plane.tj)) return 3 * Sign(coefficient);
  } else if (pair == "10") {
    if (touched(plane.ri)) return 0;
    if (touched(plane.ti) || touched(plane.tj) || touched(plane.rj)) return 3 * Sign(coefficient);
  } else if (pair == "11") {
    if (touched(plane.ti) || touched(plane.ri) || touched(plane.tj) || touched(plane.rj)) return 0;
  }
  return coefficient;
}

// The characters at the given 0-based positions that the code has: pair A is
// characters 1 and 3, pair B characters 2 and 4 ("011" gives "01" and "1").
std::string ReleasePair(std::string_view code, std::size_t first, std::size_t second) {
  std::string pair;
  if (first < code.size()) pair += code[first];
  if (second < code.size()) pair += code[second];
  return pair;
}

// The base value of a bending cell of one plane: translation rows take kz3 (ky3)
// and kz2 (ky2) as single values, rotation rows the products with L in double.
double BaseValue(const StiffnessTerms& terms, float length, int row, int column) {
  const bool xy = InPlaneXY(row);
  const float k3 = xy ? terms.kz3 : terms.ky3;
  const float k2 = xy ? terms.kz2 : terms.ky2;
  if (!IsRotation(row)) return static_cast<double>(IsRotation(column) ? k2 : k3);
  return IsRotation(column) ? StoreDouble(static_cast<ld>(k2) * static_cast<ld>(length))
                            : StoreDouble(static_cast<ld>(k3) * static_cast<ld>(length));
}

void SetAxialAndTorsion(float value, int first, int second, Matrix12& k) {
  k(first, first) = static_cast<double>(value);
  k(second, first) = static_cast<double>(-value);
  k(first, second) = static_cast<double>(-value);
  k(second, second) = static_cast<double>(value);
}

void SetBendingCells(const MemberGeometry& geometry, const StiffnessTerms& terms,
                     std::string_view release_code, Matrix12& k) {
  for (int r : kBendingDofs) {
    for (int c : kBendingDofs) {
      if (InPlaneXY(r) == InPlaneXY(c)) k(r, c) = BaseValue(terms, geometry.L, r, c);
    }
  }
  const std::string pair_a = ReleasePair(release_code, 0, 2);
  const std::string pair_b = ReleasePair(release_code, 1, 3);
  for (int r : kBendingDofs) {
    for (int c : kBendingDofs) {
      int coefficient = CoefficientTable::At(r, c);
      coefficient = ApplyRelease(pair_a, kPlaneXZ, r, c, coefficient);
      coefficient = ApplyRelease(pair_b, kPlaneXY, r, c, coefficient);
      k(r, c) = StoreDouble(static_cast<ld>(k(r, c)) * coefficient);
    }
  }
}

}  // namespace

int CoefficientTable::At(int row_dof, int column_dof) {
  const int r = BendingPosition(row_dof);
  const int c = BendingPosition(column_dof);
  return r < 0 || c < 0 ? 0 : kCoefficients[r][c];
}

MemberGeometry FormMemberGeometry(float xi, float yi, float zi, float xj, float yj, float zj) {
  MemberGeometry g;
  g.dx = StoreSingle((static_cast<ld>(xj) - static_cast<ld>(xi)) * 100);
  g.dy = StoreSingle((static_cast<ld>(yj) - static_cast<ld>(yi)) * 100);
  g.dz = StoreSingle((static_cast<ld>(zj) - static_cast<ld>(zi)) * 100);
  const ld plan =
      static_cast<ld>(g.dx) * static_cast<ld>(g.dx) + static_cast<ld>(g.dy) * static_cast<ld>(g.dy);
  g.L = StoreSingle(std::sqrt(plan + static_cast<ld>(g.dz) * static_cast<ld>(g.dz)));
  g.Lxy = StoreSingle(std::sqrt(plan));
  if (g.Lxy == 0) {
    g.cb = 1;
    g.sb = 0;
  } else {
    g.cb = StoreDouble(Divide(static_cast<ld>(g.dx), static_cast<ld>(g.Lxy)));
    g.sb = StoreDouble(Divide(static_cast<ld>(g.dy), static_cast<ld>(g.Lxy)));
  }
  // A member whose two ends coincide fails here: Lxy / L is 0 / 0, an invalid
  // operation (5).
  g.cg = StoreDouble(Divide(static_cast<ld>(g.Lxy), static_cast<ld>(g.L)));
  g.sg = StoreDouble(Divide(static_cast<ld>(g.dz), static_cast<ld>(g.L)));
  return g;
}

StiffnessTerms FormStiffnessTerms(const MemberGeometry& geometry, const SectionValues& section) {
  const ld length = static_cast<ld>(geometry.L);
  const ld cube = (length * length) * length;
  StiffnessTerms t;
  t.ka = StoreSingle(Divide(static_cast<ld>(section.E) * static_cast<ld>(section.A), length));
  t.kt = StoreSingle(Divide(static_cast<ld>(section.J) * static_cast<ld>(section.G), length));
  t.kz3 = StoreSingle(Divide(static_cast<ld>(section.E) * static_cast<ld>(section.Iz), cube));
  t.ky3 = StoreSingle(Divide(static_cast<ld>(section.E) * static_cast<ld>(section.Iy), cube));
  t.kz2 = StoreSingle(static_cast<ld>(t.kz3) * length);
  t.ky2 = StoreSingle(static_cast<ld>(t.ky3) * length);
  return t;
}

// K holds the axial cells; "1111" leaves it there (a pin-ended bar). Otherwise
// torsion follows, then the bending cells, base value x released coefficient.
// Example, rigid ends: K(2, 2) = 12 kz3, K(6, 2) = 6 (kz3 L), K(6, 6) = 4 (kz2 L).
void FormLocalStiffness(const MemberGeometry& geometry, const StiffnessTerms& terms,
                        std::string_view release_code, Matrix12& k) {
  k.Clear();
  SetAxialAndTorsion(terms.ka, 1, 7, k);
  if (release_code == "1111") return;
  SetAxialAndTorsion(terms.kt, 4, 10, k);
  SetBendingCells(geometry, terms, release_code, k);
}

void MemberLocalStiffness(const FrameModel& model, float member, MemberGeometry& geometry,
                          Matrix12& k) {
  const NodeTables& node = model.node;
  const float i = model.member.first_node.At(static_cast<ld>(member));
  const float j = model.member.second_node.At(static_cast<ld>(member));
  geometry = FormMemberGeometry(node.x.At(static_cast<ld>(i)), node.y.At(static_cast<ld>(i)),
                                node.z.At(static_cast<ld>(i)), node.x.At(static_cast<ld>(j)),
                                node.y.At(static_cast<ld>(j)), node.z.At(static_cast<ld>(j)));
  const float number = model.member.section_number.At(static_cast<ld>(member));
  const SectionTables& s = model.section;
  const SectionValues section{s.A.At(static_cast<ld>(number)),  s.Iy.At(static_cast<ld>(number)),
                              s.Iz.At(static_cast<ld>(number)), s.J.At(static_cast<ld>(number)),
                              s.E.At(static_cast<ld>(number)),  s.G.At(static_cast<ld>(number))};
  FormLocalStiffness(geometry, FormStiffnessTerms(geometry, section),
                     model.member.release_code.At(static_cast<ld>(member)), k);
}

}  // namespace analysis
