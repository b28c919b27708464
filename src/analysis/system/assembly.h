#pragma once

// Assembly of the structure stiffness, kept by its pattern, from every member.

#include "analysis/model/frame_model.h"
#include "analysis/phase_poll.h"
#include "analysis/system/sparse_stiffness.h"
#include "textio/text_file.h"

namespace analysis {

// The structure stiffness as the program keeps it: by its pattern. It owns its
// size: GlobalStiffness.Size() is the unknown count it was created for.
struct StructureStiffness {
  SparseStiffness GlobalStiffness;
};

// Creates GlobalStiffness (bound n = 6 x node count, UnknownCount) and, for
// every member in file order, forms its matrices, appends its block to
// "femrot.txt" (channel 5), adds its G into GlobalStiffness and appends its
// block to "femprt.txt" (channel 3). Closes channels 3 and 5 after the last
// member. The pattern is gathered first from the members' end nodes, without
// raising anything: the errors come from the member loop, at the same member
// and cell as in the dense reference form. With `thread_setting` above 1 (0:
// one per CPU the process may run on, threads::ThreadCount) and members
// enough, the members' matrices and block texts are worked out on that many
// threads ahead of the loop, which still writes, adds and raises in member
// order.
void AssembleStructure(const FrameModel& model, StructureStiffness& k, textio::TextFileTable& files,
                       PhasePoll& poll, int thread_setting = 0);

}  // namespace analysis
