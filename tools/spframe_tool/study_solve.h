#pragma once

// A study solved: the model assembled once by the analysis' own member loop,
// every load case's right-hand side reduced beside the others in one solve,
// the member end forces recovered as a run recovers them (from the member
// blocks as their text holds them), fixed-end forces added back; then the
// combinations as sums of the cases in extended precision, and the envelopes.
// A case that a run of its loads alone would end without results fails alone,
// with the run's reason.

#include <string>
#include <vector>

#include "spframe_tool/study_definition.h"
#include "spframe_tool/study_results.h"

namespace tool {

struct StudyOptions {
  int threads = 0;  // 0: one per CPU the process may run on
  // Where the work files of the assembly are kept while the study runs
  // (default: the system's temporary folder).
  std::string scratch;
};

// The nodal loads of a case as the solve takes them: its nodal loads plus the
// opposites of its fixed-end forces, by degree of freedom (t, t cm), rounded
// to single precision as a model file's loads are. `failure` is set when a
// member cannot carry its load (a torque on a member without torsion).
std::vector<double> CaseNodalLoads(const analysis::FrameModel& model, const LoadCase& lc,
                                   std::string& failure);

// InputError when the model cannot be analysed at all (the run's reason).
StudyResults SolveStudy(const StudyDefinition& study, const StudyOptions& options = {});

}  // namespace tool
