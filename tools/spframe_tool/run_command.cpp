/*
 * Runs the analysis on a list of model files as a batch and leaves the outputs of each solved
 * model in a folder of their own. RunRun reads the options, refuses two models that would share an
 * output folder, and turns the models of its shard into jobs for RunBatch, each of which calls
 * RunOne. RunOne solves inside a work folder below the output folder and moves the files up only
 * after a solve. The work folder's name depends only on the output folder and the process id, so a
 * job's watch and clean_up find it from the id they are given.
 */
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>

#include "analysis/channels.h"
#include "spframe_tool/batch_options.h"
#include "spframe_tool/batch_pool.h"
#include "spframe_tool/batch_progress.h"
#include "spframe_tool/batch_summary.h"
#include "spframe_tool/commands.h"
#include "spframe_tool/model_run.h"
#include "spframe_tool/model_source.h"
#include "spframe_tool/tool_error.h"

namespace tool {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

struct RunSettings {
  bool force = false;
  bool dump = true;
};

// A model's outputs go into a folder named after it: beside it, or under
// --out. A model without an extension gets "<name>-out", not itself.
fs::path OutputFolder(const fs::path& model, const std::string& out) {
  // "models/a.txt" gives "models/a", or "o/a" with --out o; "models/a" has no extension, so its
  // stem equals its file name and it gives "models/a-out".
  const fs::path base = out.empty() ? model.parent_path() : fs::path(out);
  fs::path name = model.stem();
  if (name == model.filename()) name += "-out";
  return base / name;
}

// The run writes into a folder of its own inside the output folder, named
// after its process: only a run that solved has its files moved into place,
// so a run that failed, was interrupted or found the disk full leaves nothing
// that looks like a result.
fs::path WorkFolder(const fs::path& out, pid_t pid) {
  return out / (".spframe-run-" + std::to_string(pid));
}

// The links themselves are looked at, not their targets, so a dangling link under an output name
// counts as an output. So does a name whose status cannot be read, since that is not reported as
// not_found.
bool HoldsOutputs(const fs::path& folder) {
  std::error_code error;
  for (const char* name : kRunOutputNames) {
    if (fs::symlink_status(folder / name, error).type() != fs::file_type::not_found) return true;
  }
  return false;
}

json Failed(const std::string& reason) { return {{"status", "failed"}, {"reason", reason}}; }

// Moves the files of a solved run into the output folder; without the dump
// its empty "fem.txt" goes, and so does an older one that --force replaces.
std::string MoveIntoPlace(const fs::path& work, const fs::path& out, const RunSettings& settings) {
  std::error_code error;
  for (const char* name : kRunOutputNames) {
    if (!settings.dump && std::string(name) == analysis::kStiffnessDumpFile) {
      fs::remove(work / name, error);
      fs::remove(out / name, error);
      continue;
    }
    // The work folder lies inside the output folder, so a rename is enough, and it replaces an
    // older file of the same name. An output the run did not write makes the rename fail and is
    // reported.
    fs::rename(work / name, out / name, error);
    if (error)
      return "cannot move " + std::string(name) + " into " + out.string() + ": " + error.message();
  }
  return "";
}

// Every refusal comes back as a "failed" result with its reason, before anything is written to
// disk. The checks run from the model to the output folder, and the first that applies gives the
// reason.
json RunOne(const fs::path& model, const fs::path& out, const RunSettings& settings, int threads) {
  std::error_code error;
  if (!fs::is_regular_file(model, error)) {
    return Failed(fs::exists(model, error) ? "not a regular file: " + model.string()
                                           : "no such file: " + model.string());
  }
  if (fs::exists(out, error) && !fs::is_directory(out, error)) {
    return Failed(out.string() + " exists and is not a folder");
  }
  if (!settings.force && HoldsOutputs(out)) {
    return Failed(out.string() + " holds the outputs of an earlier run (--force replaces them)");
  }
  // Must be asked before create_directories, which makes the output folder along with the work
  // folder. Only a folder this run made may be removed again when it fails.
  const bool created = !fs::exists(out, error);
  const fs::path work = WorkFolder(out, ::getpid());
  // A folder left by an earlier process with the same id would mix its old files with the new
  // ones.
  fs::remove_all(work, error);
  fs::create_directories(work, error);
  if (error) {
    // The text is taken first because the remove below sets `error` anew.
    const std::string why = error.message();
    if (created) fs::remove(out, error);
    return Failed("cannot create " + work.string() + ": " + why +
                  " (--out DIR puts the outputs elsewhere)");
  }
  const ModelRun run = RunModelIn(model.string(), work.string(), threads, settings.dump);
  json result = {{"status", RunStatus(run.end)}};
  AddRun(result, run);
  if (run.end == RunEnd::Solved) {
    // The figures are read from the report while it is still in the work folder, so this comes
    // before the move. If the move fails, they are dropped with the rest of the result.
    AddResultFigures(result, model.string(), (work / analysis::kReportFile).string());
    const std::string moved = MoveIntoPlace(work, out, settings);
    if (!moved.empty()) result = Failed(moved);
  }
  fs::remove_all(work, error);
  // The work folder has to be gone first, or the output folder would never be empty. The remove
  // fails harmlessly on a folder that still holds files.
  if (created && result.value("status", "") != "solved") fs::remove(out, error);  // only when empty
  return result;
}

// An interruption outranks all else. A job without a result counts like one that did not solve,
// and an empty list is a success.
int RunStatusCode(const std::vector<std::optional<json>>& results, bool interrupted) {
  if (interrupted) return kExitInterrupted;
  for (const std::optional<json>& r : results) {
    if (!r || r->value("status", "") != "solved") return kExitFindings;
  }
  return kExitSuccess;
}

}  // namespace

int RunRun(const Args& args, std::ostream& out, std::ostream& err) {
  OptionTable known;
  known.with_value = {"--out"};
  known.flags = {"--force", "--no-dump"};
  AddBatchOptions(known);
  const Arguments a = ParseArguments(args, known);
  if (a.positional.empty()) throw UsageError("run takes one model file or more");
  const Shard shard = a.Value("--shard").empty() ? Shard{} : ParseShard(a.Value("--shard"));
  const int parallel = ParseJobs(a);
  const RunSettings settings{a.Has("--force"), !a.Has("--no-dump")};
  // All models are compared, not just those of this shard, so every shard refuses the same command
  // line. "a.txt" and "a.dat" in one folder clash, as both would write into "a". Absolute,
  // normalised paths make "./a.txt" and "a.txt" clash too.
  std::map<fs::path, std::string> folders;
  for (const std::string& given : a.positional) {
    const fs::path folder =
        fs::absolute(OutputFolder(fs::path(given), a.Value("--out"))).lexically_normal();
    const auto [it, fresh] = folders.emplace(folder, given);
    if (!fresh) {
      throw UsageError(given + " and " + it->second + " would both write into " + folder.string());
    }
  }
  std::vector<BatchJob> jobs;
  std::vector<std::string> labels;
  for (const std::size_t i : ShardIndices(a.positional, shard)) {
    // The job captures absolute paths by value, so it depends neither on the working directory nor
    // on this loop's variables.
    const fs::path model = fs::absolute(a.positional[i]).lexically_normal();
    const fs::path folder =
        fs::absolute(OutputFolder(fs::path(a.positional[i]), a.Value("--out"))).lexically_normal();
    BatchJob job;
    job.label = a.positional[i];
    job.nodes = NodeCountHint(model.string());
    job.alone = job.nodes >= kLargeModelNodes;
    job.work = [model, folder, settings](int threads) {
      return RunOne(model, folder, settings, threads);
    };
    job.watch = [folder](pid_t pid) { return WorkFolder(folder, pid).string(); };
    // Does for a given process what RunOne does at its end, for a run that did not get that far.
    job.clean_up = [folder](pid_t pid) {
      std::error_code ignored;
      fs::remove_all(WorkFolder(folder, pid), ignored);
    };
    jobs.push_back(std::move(job));
  }
  BatchProgress progress(err, ProgressModeFor(STDERR_FILENO, a.Has("--progress")));
  const BatchResults done = RunBatch(jobs, parallel, progress);
  PrintRunSummary(out, jobs, done);
  return RunStatusCode(done.results, done.interrupted);
}

}  // namespace tool
