#pragma once

// The closing summaries of the batch commands: one line per model and the
// counts, for a person (a table on stdout) or a script (CSV, JSON).

#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <vector>

#include "spframe_tool/batch_pool.h"

namespace tool {

// run: status, time, the model, and its largest displacement with where it is
// and the equilibrium residual, or why it failed; then the counts.
void PrintRunSummary(std::ostream& out, const std::vector<BatchJob>& jobs,
                     const BatchResults& done);

// The result of every job with "model" set to its label and "status" "not run"
// for one that never started; the counts of each status.
std::vector<nlohmann::json> Completed(const std::vector<BatchJob>& jobs, const BatchResults& done);
std::string Counts(const std::vector<nlohmann::json>& results, const std::string& noun);

// verify: a table of every folder with the verdict on each output file, then
// the first difference of each file that differs, then the counts.
void PrintVerifyTable(std::ostream& out, const std::vector<nlohmann::json>& results);
void PrintVerifyCsv(std::ostream& out, const std::vector<nlohmann::json>& results);
void PrintVerifyJson(std::ostream& out, const std::vector<nlohmann::json>& results,
                     bool interrupted);

}  // namespace tool
