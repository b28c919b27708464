#pragma once

// A member's rotation from structure axes to member axes and its stiffness in
// structure axes, G = T^T x K x T, with the 13-line blocks of the work files.

#include <array>
#include <string>

#include "analysis/members/member_stiffness.h"
#include "textio/text_file.h"

namespace analysis {

// cos and sin of alpha degrees: radians = (alpha x pi) / 180 kept in extended
// precision, pi = 3.141592653589793; each result rounded once to double
// (alpha = 30 gives sa = 0.5 exactly).
struct RotationAngle {
  double ca = 1, sa = 0;
};
RotationAngle FormRotationAngle(float alpha_degrees);

// Clears t and fills the four diagonal 3 x 3 blocks lambda of RotationMatrix T:
//   row x: cg cb, cg sb, sg
//   row y: ((-sa) sg) cb - (ca sb), ((-sa) sg) sb + (ca cb), sa cg
//   row z: ((-ca) sg) cb + (sa sb), ((-ca) sg) sb - (sa cb), ca cg
void RotationMatrix(const MemberGeometry& geometry, const RotationAngle& angle, Matrix12& t);

// P = K x T and G = T^T x P: row i, column j, k ascending; the partial sum is
// rounded to double after every term.
void MemberRotationProduct(const Matrix12& k, const Matrix12& t, Matrix12& p);
void MemberGlobalStiffness(const Matrix12& t, const Matrix12& p, Matrix12& g);

// The twelve value lines of a member block: for c = 1..12, the line V(1, c),
// ..., V(12, c) in the double print form with "," between. "femprt.txt" gets
// V = G; "femrot.txt" gets V = T^T (line c is row c of T), for which
// `transposed` is true and t itself is passed.
using MemberBlockLines = std::array<std::string, 12>;
void FormatMemberLines(const Matrix12& v, bool transposed, MemberBlockLines& lines);

// Writes one member block: the node line " 1 , 2 ", then the twelve value lines.
void WriteMemberBlock(textio::TextFileTable& files, int channel, float node_i, float node_j,
                      const MemberBlockLines& lines);
void WriteMemberBlock(textio::TextFileTable& files, int channel, float node_i, float node_j,
                      const Matrix12& v, bool transposed);

}  // namespace analysis
