/*
 * Loads a run's model and report for the reading subcommands and writes numbers in their shortest
 * exact form. Locate settles the file names for both loaders; LoadRun needs a report and computes
 * the statics, while LoadModelAndReport can do without one.
 */
#include "spframe_tool/run_results.h"

#include <filesystem>

#include "spframe_tool/tool_error.h"

namespace tool {
namespace {

RunFiles Locate(const Arguments& args) {
  if (args.positional.size() > 1) throw UsageError("one folder or model file at most");
  // Without an argument the current folder is searched. An explicit --report then replaces only
  // the report's path, not the model's.
  RunFiles files =
      LocateRun(args.positional.empty() ? "." : args.positional.front(), args.Value("--model"));
  if (!args.Value("--report").empty()) files.report = args.Value("--report");
  return files;
}

}  // namespace

void AddRunOptions(OptionTable& known) {
  known.with_value.insert("--model");
  known.aliases["-m"] = "--model";
  known.with_value.insert("--report");
}

RunResults LoadRun(const Arguments& args) {
  RunResults run;
  run.files = Locate(args);
  // The order is fixed: the report is checked against the model, and the statics need both.
  run.model = LoadModel(run.files.model);
  run.report = LoadReport(run.files.report, run.model);
  run.statics = ComputeStatics(run.model, run.report);
  return run;
}

RunModel LoadModelAndReport(const Arguments& args) {
  RunModel run;
  run.files = Locate(args);
  run.model = LoadModel(run.files.model);
  std::error_code error;
  // A path that cannot be examined counts as no report, but one that exists and is faulty still
  // throws.
  run.has_report = std::filesystem::exists(run.files.report, error);
  if (run.has_report) run.report = LoadReport(run.files.report, run.model);
  return run;
}

}  // namespace tool

#include <charconv>

namespace tool {
namespace {

// The type matters: 118.4f gives "118.4", but widened to double first it would give
// "118.4000015258789". The longest double takes 24 characters, so the buffer of 40 cannot run out.
template <class T>
std::string Shortest(T value) {
  char text[40];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

}  // namespace

std::string ShortNumber(double value) { return Shortest(value); }
std::string ShortNumber(float value) { return Shortest(value); }

void AppendShortNumber(std::string& out, double value) {
  char text[40];
  out.append(text, std::to_chars(text, text + sizeof text, value).ptr);
}

}  // namespace tool
