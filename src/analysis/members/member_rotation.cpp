/*
 * Turns a member's direction and its angle alpha into the 12 x 12 rotation T, carries the
 * stiffness K into structure axes and prints the matrices as text. FormRotationAngle supplies
 * RotationMatrix; the resulting T gives P, and T with P gives G, both through one shared product
 * loop. Formatting is kept apart from writing, so the lines can be made early and written later in
 * file order.
 */
#include "analysis/members/member_rotation.h"

#include <cmath>
#include <string>

#include "common/arithmetic.h"
#include "textio/number_text.h"

namespace analysis {

using common::StoreDouble;

namespace {

using ld = long double;

constexpr double kPi = 3.141592653589793;

// One 3 x 3 block lambda; row k holds the structure-axis components of member
// axis k.
struct Lambda {
  double cell[3][3];
};

// Each cell is worked out in extended precision and rounded once. For a member pointing straight
// up (cg = 0, sg = 1, cb = 1, sb = 0) the rows are (0, 0, 1), (-sa, ca, 0) and (-ca, -sa, 0), so
// alpha still turns it about its own axis.
Lambda FormLambda(const MemberGeometry& g, const RotationAngle& a) {
  Lambda l{};
  l.cell[0][0] = StoreDouble(static_cast<ld>(g.cg) * static_cast<ld>(g.cb));
  l.cell[0][1] = StoreDouble(static_cast<ld>(g.cg) * static_cast<ld>(g.sb));
  l.cell[0][2] = g.sg;
  l.cell[1][0] =
      StoreDouble((static_cast<ld>(-a.sa) * static_cast<ld>(g.sg)) * static_cast<ld>(g.cb) -
                  static_cast<ld>(a.ca) * static_cast<ld>(g.sb));
  l.cell[1][1] =
      StoreDouble((static_cast<ld>(-a.sa) * static_cast<ld>(g.sg)) * static_cast<ld>(g.sb) +
                  static_cast<ld>(a.ca) * static_cast<ld>(g.cb));
  l.cell[1][2] = StoreDouble(static_cast<ld>(a.sa) * static_cast<ld>(g.cg));
  l.cell[2][0] =
      StoreDouble((static_cast<ld>(-a.ca) * static_cast<ld>(g.sg)) * static_cast<ld>(g.cb) +
                  static_cast<ld>(a.sa) * static_cast<ld>(g.sb));
  l.cell[2][1] =
      StoreDouble((static_cast<ld>(-a.ca) * static_cast<ld>(g.sg)) * static_cast<ld>(g.sb) -
                  static_cast<ld>(a.sa) * static_cast<ld>(g.cb));
  l.cell[2][2] = StoreDouble(static_cast<ld>(a.ca) * static_cast<ld>(g.cg));
  return l;
}

// Sum over k = 1..12 of left(i, k) x right(k, j), rounded to double after every
// term. A zero product is skipped: adding it would leave the sum unchanged, since
// a sum that starts at +0 never becomes -0.
template <class Left>
void Multiply(Left left, const Matrix12& right, Matrix12& out) {
  for (int i = 1; i <= 12; ++i) {
    for (int j = 1; j <= 12; ++j) {
      double sum = 0;
      for (int k = 1; k <= 12; ++k) {
        const double a = left(i, k);
        const double b = right(k, j);
        if (a == 0 || b == 0) continue;
        // Rounding at each term makes the result depend on the order of k; summing in another
        // order can change the last digits.
        sum = StoreDouble(static_cast<ld>(sum) + static_cast<ld>(a) * static_cast<ld>(b));
      }
      // out must be a different matrix from both factors, whose cells are still read for later
      // entries.
      out(i, j) = sum;
    }
  }
}

}  // namespace

RotationAngle FormRotationAngle(float alpha_degrees) {
  const ld radians = (static_cast<ld>(alpha_degrees) * static_cast<ld>(kPi)) / 180;
  // Because kPi is a rounded value, alpha = 90 gives ca of about 6.1e-17, not 0.
  return RotationAngle{StoreDouble(std::cos(radians)), StoreDouble(std::sin(radians))};
}

void RotationMatrix(const MemberGeometry& geometry, const RotationAngle& angle, Matrix12& t) {
  t.Clear();
  const Lambda l = FormLambda(geometry, angle);
  // The same lambda turns the displacements and the rotations of both ends; block = 3, for
  // example, fills rows and columns 4 to 6.
  for (int block = 0; block < 12; block += 3) {
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 3; ++c) t(block + r + 1, block + c + 1) = l.cell[r][c];
    }
  }
}

void MemberRotationProduct(const Matrix12& k, const Matrix12& t, Matrix12& p) {
  Multiply([&k](int i, int m) { return k(i, m); }, t, p);
}

void MemberGlobalStiffness(const Matrix12& t, const Matrix12& p, Matrix12& g) {
  // Swapping the indices reads T as its transpose without building a second matrix.
  Multiply([&t](int i, int m) { return t(m, i); }, p, g);
}

void FormatMemberLines(const Matrix12& v, bool transposed, MemberBlockLines& lines) {
  char text[textio::kMaxNumberText];
  for (int c = 1; c <= 12; ++c) {
    std::string& line = lines[static_cast<std::size_t>(c - 1)];
    line.clear();
    for (int r = 1; r <= 12; ++r) {
      if (r > 1) line += ',';
      const double value = transposed ? v(c, r) : v(r, c);
      line.append(text, textio::FormatPrintForm(value, text));
    }
  }
}

void WriteMemberBlock(textio::TextFileTable& files, int channel, float node_i, float node_j,
                      const MemberBlockLines& lines) {
  files.WriteNumber(channel, node_i, false);
  files.WriteText(channel, ",", false);
  files.WriteNumber(channel, node_j, true);
  for (const std::string& line : lines) files.WriteText(channel, line, true);
}

void WriteMemberBlock(textio::TextFileTable& files, int channel, float node_i, float node_j,
                      const Matrix12& v, bool transposed) {
  MemberBlockLines lines;
  FormatMemberLines(v, transposed, lines);
  WriteMemberBlock(files, channel, node_i, node_j, lines);
}

}  // namespace analysis
