#include "analysis/assembly.h"

#include <cassert>
#include <string>

#include "analysis/channels.h"
#include "analysis/member_rotation.h"
#include "analysis/member_stiffness.h"
#include "analysis/texts.h"
#include "common/arithmetic.h"
#include "textio/number_text.h"

namespace analysis {

using common::StoreDouble;

namespace {

using ld = long double;

// The four 12 x 12 matrices of one member, reused for every member.
struct MemberMatrices {
  MemberGeometry geometry;
  Matrix12 local;     // MemberLocalStiffness K
  Matrix12 rotation;  // RotationMatrix T
  Matrix12 product;   // MemberRotationProduct P = K x T
  Matrix12 global;    // MemberGlobalStiffness G = T^T x P
};

void Add(GlobalStiffnessTable& k, std::int32_t a, std::int32_t b, double value) {
  double& cell = k(a, b);
  cell = StoreDouble(static_cast<ld>(cell) + value);
}

// Adds G into GlobalStiffness: for p = 1..6 and, within it, q = 1..6 the four
// blocks (i, i), (i, j), (j, i), (j, j) in this order.
void AddMember(const Matrix12& g, float node_i, float node_j, GlobalStiffnessTable& k) {
  std::int32_t di[7];
  std::int32_t dj[7];
  for (int p = 1; p <= 6; ++p) {
    di[p] = DofIndex(node_i, p);
    dj[p] = DofIndex(node_j, p);
  }
  for (int p = 1; p <= 6; ++p) {
    for (int q = 1; q <= 6; ++q) {
      Add(k, di[p], di[q], g(p, q));
      Add(k, di[p], dj[q], g(p, q + 6));
      Add(k, dj[p], di[q], g(p + 6, q));
      Add(k, dj[p], dj[q], g(p + 6, q + 6));
    }
  }
}

// One pass of the member loop: the member matrices, the "femrot.txt" block, the
// additions, then the "femprt.txt" block.
void AssembleMember(const FrameModel& model, float member, MemberMatrices& m, StructureStiffness& k,
                    textio::TextFileTable& files) {
  MemberLocalStiffness(model, member, m.geometry, m.local);
  const RotationAngle angle = FormRotationAngle(model.member.rotation_angle.At(member));
  RotationMatrix(m.geometry, angle, m.rotation);
  MemberRotationProduct(m.local, m.rotation, m.product);
  const float node_i = model.member.first_node.At(member);
  const float node_j = model.member.second_node.At(member);
  WriteMemberBlock(files, kRotationChannel, node_i, node_j, m.rotation, true);
  MemberGlobalStiffness(m.rotation, m.product, m.global);
  AddMember(m.global, node_i, node_j, k.GlobalStiffness);
  WriteMemberBlock(files, kMemberStiffnessChannel, node_i, node_j, m.global, false);
}

}  // namespace

void AssembleStructure(const FrameModel& model, StructureStiffness& k, textio::TextFileTable& files,
                       console::ConsoleWindow& console) {
  k.GlobalStiffness.Create(UnknownCount(model));
  MemberMatrices matrices;
  // The member loop runs like the reader's record loops: the first pass always.
  ForEachRecord(model.member_count, [&](float member) {
    AssembleMember(model, member, matrices, k, files);
    console.CheckMessages();
  });
  files.Close({kMemberStiffnessChannel, kRotationChannel});
}

void DumpStiffness(const StructureStiffness& k, float n, textio::TextFileTable& files,
                   console::ConsoleWindow& console) {
  const textio::NumberPattern pattern(kStiffnessField);
  const std::int32_t last = SizeOf(n).last;
  assert(last <= k.GlobalStiffness.Bound());
  std::string line;
  for (std::int32_t a = 1; a <= last; ++a) {
    const double* row = k.GlobalStiffness.Row(a);
    line.clear();
    for (std::int32_t b = 1; b <= last; ++b) {
      if (b > 1) line += ',';
      pattern.Append(row[b], line, line.size());
    }
    files.WriteText(kStiffnessDumpChannel, line, true);
    console.CheckMessages();
  }
}

}  // namespace analysis
