#pragma once

// What a run of the analysis does with a model, worked out by the analysis' own
// steps in memory: the structure stiffness added up in the run's order, the
// system prepared and solved by the run's solver, so that the ending and every
// displacement are the run's, bit for bit. Nothing is written.

#include <cstdint>
#include <vector>

#include "analysis/model/frame_model.h"
#include "common/error_number.h"

namespace tool {

enum class RunEnding {
  Report,      // the run writes its report
  NoSolution,  // "解が存在しません": a load that the stiffness cannot carry
  CannotSolve  // "解けません": a numbered error (a zero pivot, an overflow)
};

struct RunOutcome {
  RunEnding ending = RunEnding::Report;
  common::ErrorNumber error = common::ErrorNumber::InvalidArgument;  // for CannotSolve
  // With a report, for every unknown d = 6 (node - 1) + k - 1 from 0: whether
  // the report has its line, and its value (cm, rad) as the run computed it.
  std::vector<bool> reported;
  std::vector<double> value;
};

// The run's outcome for a model the analysis reads; a numbered error raised
// while the members are formed ends as CannotSolve too.
RunOutcome SolveAsTheRun(const analysis::FrameModel& model);

}  // namespace tool
