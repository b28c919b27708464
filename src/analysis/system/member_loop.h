#pragma once

// The member loop that both forms of the structure stiffness share: for every
// member in file order, its matrices, its "femrot.txt" block (channel 5), the
// additions of its G into GlobalStiffness, and its "femprt.txt" block (channel
// 3). A stiffness type takes part through Add(k, a, b, value), which adds one
// value into cell (a, b) rounded when stored.

#include <cstddef>
#include <cstdint>

#include "analysis/channels.h"
#include "analysis/members/member_forming.h"
#include "analysis/model/frame_model.h"
#include "analysis/phase_poll.h"
#include "analysis/system/sparse_stiffness.h"
#include "textio/text_file.h"

namespace analysis {

inline void Add(SparseStiffness& k, std::int32_t a, std::int32_t b, double value) {
  k.Add(a, b, value);
}

// The additions of a member's G into GlobalStiffness, in their order: for
// p = 1..6 and, within it, q = 1..6 the four blocks (i, i), (i, j), (j, i),
// (j, j). visit(a, b, r, c) adds G(r, c) at (a, b).
template <class Visit>
void ForEachAddition(float node_i, float node_j, Visit&& visit) {
  std::int32_t di[7];
  std::int32_t dj[7];
  for (int p = 1; p <= 6; ++p) {
    di[p] = DofIndex(node_i, p);
    dj[p] = DofIndex(node_j, p);
  }
  for (int p = 1; p <= 6; ++p) {
    for (int q = 1; q <= 6; ++q) {
      visit(di[p], di[q], p, q);
      visit(di[p], dj[q], p, q + 6);
      visit(dj[p], di[q], p + 6, q);
      visit(dj[p], dj[q], p + 6, q + 6);
    }
  }
}

template <class Stiffness>
void AddMember(const Matrix12& g, float node_i, float node_j, Stiffness& k) {
  ForEachAddition(node_i, node_j,
                  [&](std::int32_t a, std::int32_t b, int r, int c) { Add(k, a, b, g(r, c)); });
}

// A formed member's additions, in their order: in the sparse form at the
// places found ahead when there are any.
template <class Stiffness>
void AddFormed(const FormedMember& m, Stiffness& k) {
  AddMember(m.global, m.node_i, m.node_j, k);
}
inline void AddFormed(const FormedMember& m, SparseStiffness& k) {
  if (!m.located) {
    AddMember(m.global, m.node_i, m.node_j, k);
    return;
  }
  for (std::size_t t = 0; t < m.cells.size(); ++t) k.AddAt(m.cells[t], m.addends[t]);
}

// One pass of the member loop: the member's matrices, its "femrot.txt" block,
// the additions, then its "femprt.txt" block. What was formed ahead is taken as
// it stands; what is missing is formed here, so that an error is raised at the
// point where it belongs.
template <class Stiffness>
void AssembleMember(const FrameModel& model, float member, FormedMember& m, Stiffness& k,
                    textio::TextFileTable& files) {
  if (m.stage == FormedMember::Stage::None) FormRotationPart(model, member, m);
  WriteMemberBlock(files, kRotationChannel, m.node_i, m.node_j, m.rotation_lines);
  if (m.stage != FormedMember::Stage::Complete) FormStiffnessPart(m);
  AddFormed(m, k);
  WriteMemberBlock(files, kMemberStiffnessChannel, m.node_i, m.node_j, m.stiffness_lines);
}

// The member loop on the calling thread alone.
template <class Stiffness>
void AssembleMembersInTurn(const FrameModel& model, Stiffness& k, textio::TextFileTable& files,
                           PhasePoll& poll) {
  FormedMember formed;
  // The member loop runs like the reader's record loops: the first pass always.
  ForEachRecord(model.member_count, [&](float member) {
    formed.stage = FormedMember::Stage::None;
    AssembleMember(model, member, formed, k, files);
    poll.Step();
  });
}

}  // namespace analysis
