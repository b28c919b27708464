/*
 * Checks the 12 x 12 rotation matrix T, the turning of a member stiffness K into global axes, and
 * the text blocks written for both. End coordinates give a geometry, geometry and angle give T,
 * and K then passes through P = K T to G = transposed T times P. Most results are compared
 * exactly; symmetry and rigid motion of a sloping member use tolerances scaled to the largest cell
 * of G.
 */
#include "analysis/members/member_rotation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "analysis/channels.h"
#include "analysis/members/member_stiffness.h"
#include "support/file_bytes.h"
#include "support/scratch_directory.h"
#include "textio/text_file.h"

namespace analysis {
namespace {

using Rows = double[3][3];

struct LambdaCase {
  const char* name;
  float xj, yj, zj;  // end j; end i at (1, 1, 1)
  float alpha;
  // Each row is one local axis in global components: for +Y, row 1 is (0, 1, 0) because local x
  // points along global Y.
  Rows lambda;
};

// The double nearest pi is not pi itself, so this cosine is about 6.12e-17 instead of 0, and the
// members turned by 90 degrees must hold exactly that residue.
const double kCos90 =
    static_cast<double>(std::cos(static_cast<long double>(3.141592653589793) / 2));

TEST(RotationMatrixTest, LambdaOfTypicalMembers) {
  const LambdaCase cases[] = {
      {"+X", 2, 1, 1, 0, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
      {"-X", 0, 1, 1, 0, {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}},
      {"+Y", 1, 2, 1, 0, {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}},
      {"+Z", 1, 1, 2, 0, {{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}}},
      {"-Z", 1, 1, 0, 0, {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}}},
      {"+X turned 90", 2, 1, 1, 90, {{1, 0, 0}, {0, kCos90, 1}, {0, -1, kCos90}}},
      {"+Z turned 90", 1, 1, 2, 90, {{0, 0, 1}, {-1, kCos90, 0}, {-kCos90, -1, 0}}},
  };
  for (const LambdaCase& c : cases) {
    SCOPED_TRACE(c.name);
    const MemberGeometry g = FormMemberGeometry(1, 1, 1, c.xj, c.yj, c.zj);
    Matrix12 t;
    t(1, 12) = 5;  // must be cleared
    RotationMatrix(g, FormRotationAngle(c.alpha), t);
    for (int block = 0; block < 12; block += 3) {
      for (int r = 0; r < 3; ++r) {
        for (int col = 0; col < 3; ++col) {
          EXPECT_EQ(t(block + r + 1, block + col + 1), c.lambda[r][col])
              << "block " << block / 3 << " (" << r + 1 << "," << col + 1 << ")";
        }
      }
    }
    // The loop above sees only the four diagonal blocks. Counting over all 144 cells shows the
    // other 108 are zero, including the 5 planted at (1, 12). For "+X turned 90" lambda has 5
    // non-zero cells, kCos90 among them, so T must have 20.
    int non_zero = 0;
    for (int r = 1; r <= 12; ++r) {
      for (int col = 1; col <= 12; ++col) non_zero += t(r, col) != 0;
    }
    int lambda_non_zero = 0;
    for (const auto& row : c.lambda) {
      for (double v : row) lambda_non_zero += v != 0;
    }
    EXPECT_EQ(non_zero, 4 * lambda_non_zero);
  }
}

TEST(RotationMatrixTest, AngleInExtendedRoundedOnceToDouble) {
  // Angles are in degrees. Worked wholly in double, the sine of 30 degrees typically comes out
  // just below 0.5, so equality here depends on the wider intermediate.
  EXPECT_EQ(FormRotationAngle(30).sa, 0.5);
  EXPECT_EQ(FormRotationAngle(0).ca, 1.0);
  EXPECT_EQ(FormRotationAngle(0).sa, 0.0);
  EXPECT_GT(kCos90, 6.1e-17);
  EXPECT_LT(kCos90, 6.2e-17);
  EXPECT_EQ(FormRotationAngle(90).ca, kCos90);
  EXPECT_EQ(FormRotationAngle(180).ca, -1.0);
}

// The release code decides how the ends are held: "0000" keeps all stiffness terms, "1111" leaves
// only the axial ones. Iy = 1700 and Iz = 900 differ, so mixing up the bending planes would change
// K.
Matrix12 RigidLocalStiffness(const MemberGeometry& g, const char* code) {
  Matrix12 k;
  FormLocalStiffness(g, FormStiffnessTerms(g, SectionValues{31, 1700, 900, 270, 2100, 810}), code,
                     k);
  return k;
}

Matrix12 GlobalOf(const MemberGeometry& g, float alpha, const Matrix12& k) {
  Matrix12 t, p, out;
  RotationMatrix(g, FormRotationAngle(alpha), t);
  MemberRotationProduct(k, t, p);
  MemberGlobalStiffness(t, p, out);
  return out;
}

// With lambda diagonal (+-1), G(i, j) = t_i t_j K(i, j) exactly.
TEST(MemberGlobalStiffnessTest, AxisAlignedMembersPermuteSigns) {
  const double sign_plus_x[12] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  // This is the diagonal of T for a member along -X, (-1, -1, 1) repeated four times. G(2, 6) =
  // (-1)(1) K(2, 6) changes sign, while G(1, 1) keeps it.
  const double sign_minus_x[12] = {-1, -1, 1, -1, -1, 1, -1, -1, 1, -1, -1, 1};
  struct Case {
    const char* name;
    float xj;
    const double* sign;
  };
  const Case cases[] = {{"+X", 4, sign_plus_x}, {"-X", -4, sign_minus_x}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const MemberGeometry g = FormMemberGeometry(0, 0, 0, c.xj, 0, 0);
    const Matrix12 k = RigidLocalStiffness(g, "0000");
    const Matrix12 global = GlobalOf(g, 0, k);
    for (int i = 1; i <= 12; ++i) {
      for (int j = 1; j <= 12; ++j) {
        EXPECT_EQ(global(i, j), c.sign[i - 1] * c.sign[j - 1] * k(i, j)) << i << "," << j;
      }
    }
  }
}

TEST(MemberGlobalStiffnessTest, PinEndedBarHasNoRotationalStiffness) {
  const MemberGeometry g = FormMemberGeometry(0, 0, 0, 1.5f, -2, 2.5f);
  const Matrix12 global = GlobalOf(g, 17, RigidLocalStiffness(g, "1111"));
  bool translations_set = false;
  for (int i = 1; i <= 12; ++i) {
    for (int j = 1; j <= 12; ++j) {
      // Picks degrees of freedom 4 to 6 and 10 to 12: i = 10 gives 9 % 6 = 3, a rotation, and i =
      // 7 gives 0, a translation. T never mixes the two groups, so these cells must be exactly
      // zero even on a slope.
      const bool rotation = (i - 1) % 6 >= 3 || (j - 1) % 6 >= 3;
      if (rotation) {
        EXPECT_EQ(global(i, j), 0) << i << "," << j;
      }
      translations_set = translations_set || global(i, j) != 0;
    }
  }
  // Without this an all-zero G would pass.
  EXPECT_TRUE(translations_set);
}

// A sloping member keeps the physics: a rigid translation of both ends gives no
// force (row sums of the translation columns vanish up to rounding), and G is
// symmetric up to the single rounding that separates K(2, 6) from K(6, 2).
TEST(MemberGlobalStiffnessTest, SlopingMemberIsSymmetricAndRigidMotionIsFree) {
  const MemberGeometry g = FormMemberGeometry(0, 0, 0, 1.5f, -2, 2.5f);
  const Matrix12 global = GlobalOf(g, 30, RigidLocalStiffness(g, "0000"));
  double largest = 0;
  for (int i = 1; i <= 12; ++i) {
    for (int j = 1; j <= 12; ++j) largest = std::max(largest, std::fabs(global(i, j)));
  }
  for (int i = 1; i <= 12; ++i) {
    for (int j = 1; j <= 12; ++j) {
      EXPECT_NEAR(global(i, j), global(j, i), 1e-6 * largest) << i << "," << j;
    }
    for (int axis = 1; axis <= 3; ++axis) {
      // The tolerance can be far tighter than for symmetry: columns 1 to 3 of K are the exact
      // negatives of columns 7 to 9, so the rounding to single cancels and only double rounding
      // remains.
      EXPECT_NEAR(global(i, axis) + global(i, axis + 6), 0, 1e-12 * largest);
    }
  }
}

// Each partial sum is rounded to double: 1 + 2^-53 rounds to 1 (to even) and the
// second 2^-53 is lost again; an extended accumulator would give 1 + 2^-52.
TEST(MemberRotationProductTest, PartialSumsAreRoundedAfterEveryTerm) {
  Matrix12 k, t, p;
  const double tiny = std::ldexp(1.0, -53);
  k(1, 1) = 1;
  k(1, 2) = tiny;
  k(1, 3) = tiny;
  t(1, 1) = t(2, 1) = t(3, 1) = 1;
  MemberRotationProduct(k, t, p);
  EXPECT_EQ(p(1, 1), 1.0);
  Matrix12 g;
  MemberGlobalStiffness(t, p, g);  // G(1, j) = sum over k of T(k, 1) P(k, j)
  EXPECT_EQ(g(1, 1), 1.0);
}

class WorkFileTest : public ::testing::Test {
 protected:
  // Becomes the working directory, so the relative file names below land in it.
  support::ScratchDirectory scratch_{"rotation"};
};

TEST_F(WorkFileTest, BlocksHoldRowsOfTAndColumnsOfG) {
  const MemberGeometry g = FormMemberGeometry(0, 0, 0, 0, 0, 2);  // parallel to +Z
  Matrix12 t;
  RotationMatrix(g, FormRotationAngle(0), t);
  Matrix12 v;
  for (int r = 1; r <= 12; ++r) {
    for (int c = 1; c <= 12; ++c) v(r, c) = r == 2 && c == 1 ? -0.5 : 0;
  }
  {
    textio::TextFileTable files;
    files.OpenOutput(kRotationChannel, "rot.txt");
    // The last argument selects the layout, true for rows and false for columns; 3 and 1 become
    // the heading line.
    WriteMemberBlock(files, kRotationChannel, 3, 1, t, true);
    files.OpenOutput(kMemberStiffnessChannel, "prt.txt");
    WriteMemberBlock(files, kMemberStiffnessChannel, 1, 2, v, false);
    files.CloseAll();
  }
  const std::string zeros9 = " 0 , 0 , 0 , 0 , 0 , 0 , 0 , 0 , 0 ";
  const std::string rot = support::FileBytes("rot.txt");
  const std::string want_rot_start =
      " 3 , 1 \r\n"
      " 0 , 0 , 1 ," +
      zeros9 + "\r\n" + " 0 , 1 , 0 ," + zeros9 + "\r\n" + "-1 , 0 , 0 ," + zeros9 + "\r\n" +
      " 0 , 0 , 0 , 0 , 0 , 1 , 0 , 0 , 0 , 0 , 0 , 0 \r\n";
  EXPECT_EQ(rot.substr(0, want_rot_start.size()), want_rot_start);
  // One heading line plus twelve matrix lines.
  EXPECT_EQ(std::count(rot.begin(), rot.end(), '\n'), 13);
  // The last line is row 12 of T, (0, ..., -1, 0, 0), then the closing 1A.
  EXPECT_EQ(rot.substr(rot.size() - 15), ",-1 , 0 , 0 \r\n\x1a");
  const std::string prt = support::FileBytes("prt.txt");
  // Line 2 holds column 1 of V: V(2, 1) is its second value.
  EXPECT_EQ(prt.substr(0, 20), " 1 , 2 \r\n 0 ,-.5 , 0");
  EXPECT_EQ(std::count(prt.begin(), prt.end(), '\n'), 13);
}

}  // namespace
}  // namespace analysis
