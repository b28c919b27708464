#pragma once

// The legacy form of a study's load cases: for each case a model file with its
// loads as nodal loads (the case's nodal loads plus the opposites of its
// fixed-end forces, rounded to single precision as the solve takes them), run
// by the main procedure itself in a child process, which leaves the four files
// a run of that model writes, byte for byte.

#include <string>
#include <vector>

#include "analysis/model/frame_model.h"
#include "spframe_tool/study_definition.h"

namespace tool {

// The model file (Shift-JIS, CR LF) of `model` with `loads` (by degree of
// freedom, t and t cm) as its nodal loads.
std::string LegacyModelText(const analysis::FrameModel& model, const std::vector<double>& loads);

// Writes `name`.spf into `dir` (absolute, existing) and runs it there;
// returns an empty text when the run solved, otherwise why not.
std::string RunLegacyCase(const StudyDefinition& study, const LoadCase& lc, const std::string& dir,
                          int threads);

}  // namespace tool
