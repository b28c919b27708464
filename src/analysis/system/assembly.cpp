#include "analysis/system/assembly.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "analysis/channels.h"
#include "analysis/members/member_forming.h"
#include "analysis/system/member_loop.h"
#include "common/arithmetic.h"
#include "threads/cpus.h"
#include "threads/work_team.h"

namespace analysis {

namespace {

using ld = long double;

// Where the additions of a member formed ahead go, found on the forming thread.
void LocateAdditions(const SparseStiffness& k, FormedMember& m) {
  std::size_t t = 0;
  ForEachAddition(m.node_i, m.node_j, [&](std::int32_t a, std::int32_t b, int r, int c) {
    m.cells[t] = k.Locate(a, b);
    m.addends[t] = m.global(r, c);
    ++t;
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

void AssembleMembers(const FrameModel& model, SparseStiffness& k, textio::TextFileTable& files,
                     PhasePoll& poll, int thread_count) {
  const bool ahead = thread_count > 1 && model.member_count >= static_cast<float>(2 * kFormedRun);
  if (ahead) {
    AssembleMembersFormedAhead(model, k, files, poll, thread_count);
  } else {
    AssembleMembersInTurn(model, k, files, poll);
  }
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

}  // namespace analysis
