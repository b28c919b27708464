/*
 * Runs the analysis on one model inside a given folder and turns the outcome into JSON. RunModelIn
 * changes directory, drives the main procedure through a console that gives it the model's name,
 * and reads the ending back from that console. AddRun writes that ending, while AddResultFigures
 * works apart from it, from the model and report files. The change of directory lasts, so relative
 * paths used afterwards resolve against the new folder.
 */
#include "spframe_tool/model_run.h"

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>

#include "analysis/main_procedure.h"
#include "spframe_tool/batch_options.h"
#include "spframe_tool/equilibrium_verdict.h"
#include "spframe_tool/model_source.h"
#include "spframe_tool/report_reader.h"
#include "spframe_tool/run_failure.h"
#include "spframe_tool/statics.h"
#include "spframe_tool/tool_error.h"

namespace tool {
namespace {

// Set in a test's environment: every run stops itself at its first message
// check, where the test can signal it at a known point.
bool StopAtFirstCheck() {
  const char* value = std::getenv("SPFRAME_TOOL_STOP_IN_ANALYSIS");
  return value != nullptr && *value != '\0';
}

// The verdict on the equilibrium as the summaries give it.
const char* EquilibriumWords(EquilibriumState state) {
  switch (state) {
    case EquilibriumState::WithinDigits:
      return "holds";
    case EquilibriumState::WithinConditioning:
      return "holds, ill-conditioned";
    case EquilibriumState::Mechanism:
      return "mechanism";
  }
  // A state that no case matches gets the word for a mechanism, not one that says the equilibrium
  // holds.
  return "mechanism";
}

}  // namespace

ModelRun RunModelIn(const std::string& model, const std::string& dir, int threads, bool dump) {
  ModelRun run;
  // This must come before the run, which writes its files into the working directory. On failure
  // nothing has started and seconds stays 0.
  if (::chdir(dir.c_str()) != 0) {
    run.end = RunEnd::CannotSolve;
    run.reason = "cannot enter the folder " + dir;
    return run;
  }
  const std::string name = PromptName(model, dir);
  if (name.empty()) {
    run.end = RunEnd::NoSuchFile;
    run.reason = "cannot open " + model;
    return run;
  }
  ModelConsole console(name, StopAtFirstCheck());
  analysis::AnalysisOptions options;
  options.solver.threads = threads;
  options.stiffness_dump = dump;
  // The steady clock is not moved by changes to the system time, and the span covers the main
  // procedure alone.
  const auto start = std::chrono::steady_clock::now();
  analysis::RunMainProcedure(console, options);
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.end = console.End();
  run.error_number = console.ErrorNumber();
  run.reason = FailureReason(run.end, run.error_number, model);
  return run;
}

const char* RunStatus(RunEnd end) {
  switch (end) {
    case RunEnd::Solved:
      return "solved";
    case RunEnd::Interrupted:
      return "interrupted";
    default:
      return "failed";
  }
}

void AddRun(nlohmann::json& result, const ModelRun& run) {
  result["run"] = RunStatus(run.end);
  result["seconds"] = run.seconds;
  // Reason and error are left out when they say nothing, so a reader of the JSON must test for
  // these keys.
  if (!run.reason.empty()) result["reason"] = run.reason;
  if (run.error_number > 0) result["error"] = run.error_number;
}

void AddResultFigures(nlohmann::json& result, const std::string& model,
                      const std::string& report_path) {
  try {
    const analysis::FrameModel frame = LoadModel(model);
    const Report read = LoadReport(report_path, frame);
    const Statics statics = ComputeStatics(frame, read);
    // Finds the axis with the largest absolute translation; the strict comparison keeps the
    // earlier axis on a tie. Values -4, 3, 4 leave k at 0, and -4 is reported with its sign and
    // "x".
    int k = 0;
    for (int d = 1; d < 3; ++d) {
      if (std::fabs(statics.displacement[static_cast<std::size_t>(d)].value) >
          std::fabs(statics.displacement[static_cast<std::size_t>(k)].value)) {
        k = d;
      }
    }
    const Extreme& e = statics.displacement[static_cast<std::size_t>(k)];
    result["largest"] = {
        {"value", e.value}, {"node", e.item}, {"direction", std::string(1, "xyz"[k])}};
    result["residual"] =
        std::max(statics.equilibrium.relative_force, statics.equilibrium.relative_moment);
    const EquilibriumVerdict verdict = JudgeEquilibrium(frame, read, statics);
    result["equilibrium"] = EquilibriumWords(verdict.state);
    result["verdict"] = verdict.text;
  } catch (const InputError& e) {
    // An InputError becomes an entry in the result, so one bad report does not end the caller's
    // work; other exception types pass through.
    result["figures"] = e.what();
  }
}

}  // namespace tool
