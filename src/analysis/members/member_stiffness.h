#pragma once

// One member's stiffness in member axes. Member degrees of freedom 1..6 belong to
// end i (the first node), 7..12 to end j, each group ux, uy, uz, rx, ry, rz in
// member axes; x runs from end i to end j. Lengths are centimetres.

#include <array>
#include <cassert>
#include <string_view>

#include "analysis/model/frame_model.h"

namespace analysis {

// A 12 x 12 double matrix indexed (row, column) from 1.
class Matrix12 {
 public:
  double& operator()(int row, int column) { return cells_[Index(row, column)]; }
  double operator()(int row, int column) const { return cells_[Index(row, column)]; }
  void Clear() { cells_.fill(0.0); }

 private:
  static std::size_t Index(int row, int column) {
    assert(row >= 1 && row <= 12 && column >= 1 && column <= 12);
    return static_cast<std::size_t>((row - 1) * 12 + (column - 1));
  }
  std::array<double, 144> cells_{};
};

// The member vector and its direction. dx, dy, dz are (x_j - x_i) x 100 and so on;
// L = sqrt((dx^2 + dy^2) + dz^2) and Lxy = sqrt(dx^2 + dy^2), each rounded once to
// single. cb, sb = dx / Lxy, dy / Lxy (exactly 1 and 0 when Lxy = 0); cg, sg =
// Lxy / L, dz / L. Example: ends (0,0,0) and (1,0,0) m give dx = 100, L = Lxy =
// 100, cb = cg = 1, sb = sg = 0.
struct MemberGeometry {
  float dx = 0, dy = 0, dz = 0;
  float L = 0, Lxy = 0;
  double cb = 1, sb = 0, cg = 0, sg = 0;
};

// The six section values of one member, centimetre-based units.
struct SectionValues {
  float A = 0, Iy = 0, Iz = 0, J = 0, E = 0, G = 0;
};

// The single-precision scalar terms: ka = (E A) / L, kt = (J G) / L,
// kz3 = (E Iz) / L^3, ky3 = (E Iy) / L^3, kz2 = kz3 L, ky2 = ky3 L.
struct StiffnessTerms {
  float ka = 0, kt = 0, kz3 = 0, ky3 = 0, kz2 = 0, ky2 = 0;
};

// The constant 8 x 8 coefficients of the bending cells, addressed by member
// degrees of freedom 2, 3, 5, 6, 8, 9, 11, 12 (for example At(2, 6) = 6,
// At(3, 5) = -6). A degree of freedom that is not a bending one gives 0.
struct CoefficientTable {
  static int At(int row_dof, int column_dof);
};

// Geometry from the two end coordinates (metres). A zero-length member raises 5
// at cg = Lxy / L, which is 0 / 0.
MemberGeometry FormMemberGeometry(float xi, float yi, float zi, float xj, float yj, float zj);

StiffnessTerms FormStiffnessTerms(const MemberGeometry& geometry, const SectionValues& section);

// Clears k and fills MemberLocalStiffness from the terms and the ReleaseCode.
void FormLocalStiffness(const MemberGeometry& geometry, const StiffnessTerms& terms,
                        std::string_view release_code, Matrix12& k);

// The whole step for member number `member` (the float loop counter): looks up
// its end nodes and its section in the model (a number outside its table raises
// 9), and leaves its geometry and MemberLocalStiffness in the given storage.
void MemberLocalStiffness(const FrameModel& model, float member, MemberGeometry& geometry,
                          Matrix12& k);

}  // namespace analysis
