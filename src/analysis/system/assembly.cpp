#include "analysis/system/assembly.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <string>
#include <type_traits>
#include <vector>

#include "analysis/channels.h"
#include "analysis/dump/stiffness_dump.h"
#include "analysis/members/member_forming.h"
#include "analysis/texts.h"
#include "common/arithmetic.h"
#include "textio/number_text.h"
#include "threads/cpus.h"
#include "threads/work_team.h"

namespace analysis {

using common::StoreDouble;

namespace {

using ld = long double;

void Add(GlobalStiffnessTable& k, std::int32_t a, std::int32_t b, double value) {
  double& cell = k(a, b);
  cell = StoreDouble(static_cast<ld>(cell) + static_cast<ld>(value));
}

void Add(SparseStiffness& k, std::int32_t a, std::int32_t b, double value) { k.Add(a, b, value); }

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

// Where the additions of a member formed ahead go, found on the forming thread.
void LocateAdditions(const SparseStiffness& k, FormedMember& m) {
  std::size_t t = 0;
  ForEachAddition(m.node_i, m.node_j, [&](std::int32_t a, std::int32_t b, int r, int c) {
    m.cells[t] = k.Locate(a, b);
    m.addends[t] = m.global(r, c);
    ++t;
  });
}

// A formed member's additions: at the places found ahead when there are any,
// in the same order.
template <class Stiffness>
void AddFormed(const FormedMember& m, Stiffness& k) {
  AddMember(m.global, m.node_i, m.node_j, k);
}
void AddFormed(const FormedMember& m, SparseStiffness& k) {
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

// Members formed ahead at a time: a run of them takes a few milliseconds to
// form on one thread and a few megabytes to hold.
constexpr std::size_t kFormedRun = 256;

// The member loop with the members of each run formed ahead on `threads`
// threads, the places of their additions found too, then written and added in
// order on the calling thread.
void AssembleMembersFormedAhead(const FrameModel& model, SparseStiffness& k,
                                textio::TextFileTable& files, PhasePoll& poll, int thread_count) {
  threads::WorkTeam team(thread_count - 1);
  RecordCursor cursor(model.member_count);
  std::vector<float> members;
  std::vector<FormedMember> formed(kFormedRun);
  const std::function<void()> step = [&poll] { poll.Step(); };
  const std::function<void(FormedMember&)> locate = [&k](FormedMember& m) {
    LocateAdditions(k, m);
  };
  while (cursor.Next(kFormedRun, members)) {
    FormMembersAhead(model, members, formed, team, step, locate);
    for (std::size_t j = 0; j < members.size(); ++j) {
      AssembleMember(model, members[j], formed[j], k, files);
      poll.Step();
    }
  }
}

template <class Stiffness>
void AssembleMembers(const FrameModel& model, Stiffness& k, textio::TextFileTable& files,
                     PhasePoll& poll, int thread_count) {
  bool ahead = false;
  if constexpr (std::is_same_v<Stiffness, SparseStiffness>) {
    ahead = thread_count > 1 && model.member_count >= static_cast<float>(2 * kFormedRun);
    if (ahead) AssembleMembersFormedAhead(model, k, files, poll, thread_count);
  }
  if (!ahead) AssembleMembersInTurn(model, k, files, poll);
  files.Close({kMemberStiffnessChannel, kRotationChannel});
}

// The entry of `table` at a record position, or false where reading it would
// raise (the member loop raises there itself).
bool EntryAt(const common::Table<float>& table, float position, float& value) {
  const long double index = std::roundl(static_cast<ld>(position));
  if (!(index >= 0 && index <= table.Bound())) return false;
  value = table(static_cast<std::int32_t>(index));
  return true;
}

// DofIndex of component k at `node`, or false where forming it would overflow.
bool DofAt(float node, int k, std::int32_t& dof) {
  const long double index = std::roundl(6.0L * (static_cast<ld>(node) - 1) + k);
  if (!(index >= -2147483648.0L && index <= 2147483647.0L)) return false;
  dof = static_cast<std::int32_t>(index);
  return true;
}

// The cells every member will add to: the twelve DofIndex values of its end
// nodes, each with each. A member whose nodes cannot be read adds nothing here;
// the member loop raises at it. The poll is first looked at after the first
// member, as in the dense form, so that a close ends the run at the same point.
void GatherPattern(const FrameModel& model, SparseStiffness& k) {
  ForEachRecord(model.member_count, [&](float member) {
    float ends[2];
    if (!EntryAt(model.member.first_node, member, ends[0]) ||
        !EntryAt(model.member.second_node, member, ends[1])) {
      return;
    }
    std::int32_t dofs[12];
    int count = 0;
    for (const float node : ends) {
      for (int c = 1; c <= 6; ++c) {
        if (DofAt(node, c, dofs[count])) ++count;
      }
    }
    k.AddClique(dofs, count);
  });
  k.FinishPattern();
}

}  // namespace

void AssembleStructure(const FrameModel& model, StructureStiffness& k, textio::TextFileTable& files,
                       PhasePoll& poll, int thread_setting) {
  k.GlobalStiffness.Create(static_cast<ld>(UnknownCount(model)));
  GatherPattern(model, k.GlobalStiffness);
  AssembleMembers(model, k.GlobalStiffness, files, poll, threads::ThreadCount(thread_setting));
}

void AssembleStructure(const FrameModel& model, DenseStructureStiffness& k,
                       textio::TextFileTable& files, PhasePoll& poll) {
  k.GlobalStiffness.Create(static_cast<ld>(UnknownCount(model)));
  AssembleMembers(model, k.GlobalStiffness, files, poll, 1);
}

void DumpStiffness(const StructureStiffness& k, float n, textio::TextFileTable& files,
                   const std::function<void()>& poll, int thread_setting) {
  const SparseStiffness& table = k.GlobalStiffness;
  const StiffnessRowsView rows{SizeOf(n).last, table.start(), table.column(), table.value()};
  assert(rows.last <= table.Bound());
  WriteStiffnessDump(rows, files, kStiffnessDumpChannel, poll,
                     threads::ThreadCount(thread_setting));
}

void DumpStiffness(const StructureStiffness& k, float n, textio::TextFileTable& files,
                   PhasePoll& poll, int thread_setting) {
  DumpStiffness(
      k, n, files, [&poll] { poll.Step(); }, thread_setting);
}

void DumpStiffness(const DenseStructureStiffness& k, float n, textio::TextFileTable& files,
                   PhasePoll& poll) {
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
    poll.Step();
  }
}

}  // namespace analysis
