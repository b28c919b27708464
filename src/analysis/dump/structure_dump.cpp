/*
 * Passes the stiffness to the line writer as a view of its compressed rows, with either kind of
 * poll.
 */
#include "analysis/dump/structure_dump.h"

#include <cassert>

#include "analysis/channels.h"
#include "analysis/dump/stiffness_dump.h"
#include "threads/cpus.h"

namespace analysis {

void DumpStiffness(const StructureStiffness& k, textio::TextFileTable& files,
                   const std::function<void()>& poll, int thread_setting) {
  const SparseStiffness& table = k.GlobalStiffness;
  // The view holds only pointers into k, so k must stay alive and unchanged until the writing
  // returns, on whichever thread it runs.
  const StiffnessRowsView rows{table.Size().last, table.start(), table.column(), table.value()};
  assert(rows.last <= table.Bound());
  WriteStiffnessDump(rows, files, kStiffnessDumpChannel, poll,
                     threads::ThreadCount(thread_setting));
}

void DumpStiffness(const StructureStiffness& k, textio::TextFileTable& files, PhasePoll& poll,
                   int thread_setting) {
  DumpStiffness(
      k, files, [&poll] { poll.Step(); }, thread_setting);
}

}  // namespace analysis
