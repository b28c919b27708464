#pragma once

// One run of the main procedure on a model, in a working directory of its own,
// with the console that answers its prompt: what the batch commands do in
// each child process.

#include <nlohmann/json.hpp>
#include <string>

#include "spframe_tool/model_console.h"

namespace tool {

struct ModelRun {
  RunEnd end = RunEnd::Solved;
  int error_number = 0;
  std::string reason;  // empty when solved
  double seconds = 0;
};

// Runs the model at `model` (absolute) with `dir` (absolute, existing) as the
// working directory, so that the four files are written there. `threads` is
// the solver's thread setting (0: every CPU); without `dump`, "fem.txt" holds
// only its closing byte. The process's working directory is `dir` afterwards.
ModelRun RunModelIn(const std::string& model, const std::string& dir, int threads, bool dump);

// The status word of a run's end: "solved", "failed", "interrupted".
const char* RunStatus(RunEnd end);

// A run as JSON: "run" (status), "reason", "error", "seconds".
void AddRun(nlohmann::json& result, const ModelRun& run);

// The largest translation of the report in `report` with its node and
// direction, the equilibrium residual and the verdict on it, into `result`
// ("largest", "residual", "equilibrium", "verdict"); "figures" says why when
// the report cannot be read.
void AddResultFigures(nlohmann::json& result, const std::string& model, const std::string& report);

}  // namespace tool
