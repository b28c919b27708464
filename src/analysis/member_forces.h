#pragma once

// The second section of "femkek.txt": the end forces of every member, recovered
// from the member stiffness and rotation blocks of "femprt.txt" and "femrot.txt"
// and the solved displacements, in structure axes and then in member axes.

#include "analysis/frame_model.h"
#include "common/table.h"
#include "console/console_window.h"
#include "textio/text_file.h"

namespace analysis {

// Creates MemberGlobalEndForces and MemberLocalEndForces (2M x 6), opens
// "femprt.txt" as channel 3 and "femrot.txt" as channel 5 for input, and appends
// "各部材の応力" and one 15-line block per member to channel 4. The three channels
// stay open.
void ReportMemberForces(const FrameModel& model, const AugmentedSystem& s, float n,
                        textio::TextFileTable& files, console::ConsoleWindow& console);

}  // namespace analysis
