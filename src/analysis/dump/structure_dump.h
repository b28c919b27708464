#pragma once

// "fem.txt" from the structure stiffness kept by its pattern.

#include <functional>

#include "analysis/phase_poll.h"
#include "analysis/system/assembly.h"
#include "textio/text_file.h"

namespace analysis {

// Writes line a = 1..n of "fem.txt" (channel 2), n the stiffness' own size:
// GlobalStiffness(a, 1..n) under the pattern kStiffnessField with "," between,
// through WriteStiffnessDump on threads::ThreadCount(thread_setting) threads,
// which calls `poll` between its steps.
void DumpStiffness(const StructureStiffness& k, textio::TextFileTable& files,
                   const std::function<void()>& poll, int thread_setting = 0);
void DumpStiffness(const StructureStiffness& k, textio::TextFileTable& files, PhasePoll& poll,
                   int thread_setting = 0);

}  // namespace analysis
