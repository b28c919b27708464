/*
 * Runs archived models again and tells whether the outputs they give now match those kept in the
 * archive. RunVerify gathers entries from the folders on the command line, keeps those of its
 * shard and makes each a batch job. The job calls VerifyOne, which runs the model in a work folder
 * and compares the outputs file by file. Results travel as JSON objects whose status string
 * decides the exit code. A job and its clean-up are tied only by the process number from which
 * WorkFolder builds the path.
 */
#include <unistd.h>

#include <filesystem>
#include <iostream>

#include "analysis/channels.h"
#include "spframe_tool/archive_scan.h"
#include "spframe_tool/batch_options.h"
#include "spframe_tool/batch_pool.h"
#include "spframe_tool/batch_progress.h"
#include "spframe_tool/batch_summary.h"
#include "spframe_tool/commands.h"
#include "spframe_tool/model_run.h"
#include "spframe_tool/model_source.h"
#include "spframe_tool/output_compare.h"
#include "spframe_tool/run_failure.h"
#include "spframe_tool/tool_error.h"

namespace tool {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The run's private folder under the system's temporary folder, named after
// its process; nothing is ever written into the archive.
fs::path WorkFolder(pid_t pid) {
  // Worked out on the first call and kept, so a relative temporary folder still means the same
  // place after the process changes its working folder.
  static const fs::path kTemporary = fs::absolute(fs::temp_directory_path());
  return kTemporary / ("spframe-verify-" + std::to_string(pid));
}

// Line and values are present only for a difference, and a note only when there is one; "result"
// is the one key a reader can count on.
json FileResult(const FileComparison& c) {
  json f = {{"result", ComparisonName(c.kind)}};
  if (c.kind == Comparison::Differs) {
    f["line"] = c.line;
    f["archived"] = c.archived;
    f["now"] = c.now;
    if (c.largest) f["largest"] = *c.largest;
  }
  if (!c.note.empty()) f["note"] = c.note;
  return f;
}

// The folder's verdict from its files': a difference first, then a file that
// could not be read, then one the archive lacks.
std::string Verdict(const json& files) {
  // Only a difference ends the loop early, since a later file may still differ. One file
  // unreadable and another not in the archive gives "unreadable". A name not tested here counts as
  // identical, so the strings must match ComparisonName's.
  bool unreadable = false, missing = false;
  for (const auto& [name, f] : files.items()) {
    const std::string result = f.value("result", "");
    if (result == "differs" || result == "not written by the run") return "differs";
    unreadable = unreadable || result == "unreadable";
    missing = missing || result == "not in the archive";
  }
  if (unreadable) return "unreadable";
  return missing ? "missing files" : "identical";
}

json VerifyOne(const ArchiveEntry& entry, int threads) {
  json result = {{"folder", entry.folder}};
  if (!entry.problem.empty()) {
    result["status"] = "error";
    result["reason"] = entry.problem;
    return result;
  }
  if (!entry.has_outputs) {
    result["status"] = "nothing to compare";
    return result;
  }
  // Absolute before the run, because the comparison reads it after the run may have changed
  // folder.
  const fs::path archived = fs::absolute(entry.folder);
  const fs::path work = WorkFolder(::getpid());
  std::error_code error;
  // Process numbers come round again, so an old folder may bear this name, and its files could
  // pass for this run's. The test below sees only the outcome of create_directories, which sets
  // the error afresh.
  fs::remove_all(work, error);
  fs::create_directories(work, error);
  if (error)
    return {{"status", "error"},
            {"folder", entry.folder},
            {"reason", "cannot create " + work.string() + ": " + error.message()}};
  const ModelRun run = RunModelIn(fs::absolute(entry.model).lexically_normal().string(),
                                  work.string(), threads, true);
  AddRun(result, run);
  if (run.end == RunEnd::Interrupted) {
    result["status"] = "interrupted";
  } else if (run.end == RunEnd::CannotSolve && IsEnvironmentError(run.error_number)) {
    // The run could not write its own files: nothing of it can be compared.
    result["status"] = "error";
    result["reason"] = "the run in " + work.string() + " failed: " + run.reason;
  } else {
    // A model that cannot be solved also comes here unless the environment was at fault: what it
    // wrote is compared like a finished run's output.
    json files = json::object();
    for (const char* name : kRunOutputNames) {
      files[name] = FileResult(CompareOutputs((archived / name).string(), (work / name).string()));
    }
    result["status"] = Verdict(files);
    result["files"] = std::move(files);
  }
  fs::remove_all(work, error);
  return result;
}

// An interruption outranks findings, and findings outrank an unreadable folder: "missing files"
// beside an unreadable folder gives 1, while all identical beside one gives 2. A result without a
// status counts as a finding.
int VerifyStatusCode(const std::vector<json>& results, bool interrupted, bool unreadable) {
  if (interrupted) return kExitInterrupted;
  for (const json& r : results) {
    const std::string status = r.value("status", "");
    if (status != "identical" && status != "nothing to compare") return kExitFindings;
  }
  return unreadable ? kExitFailure : kExitSuccess;
}

}  // namespace

int RunVerify(const Args& args, std::ostream& out, std::ostream& err) {
  OptionTable known;
  known.flags = {"--csv", "--json"};
  AddBatchOptions(known);
  const Arguments a = ParseArguments(args, known);
  if (a.positional.empty()) throw UsageError("verify takes one archive folder or more");
  if (a.Has("--csv") && a.Has("--json")) throw UsageError("give --csv or --json, not both");
  const Shard shard = a.Value("--shard").empty() ? Shard{} : ParseShard(a.Value("--shard"));
  const int parallel = ParseJobs(a);
  WorkFolder(0);  // the temporary folder as it is named here, before a run changes folder
  std::vector<ArchiveEntry> entries;
  bool unreadable = false;
  for (const std::string& root : a.positional) {
    std::error_code error;
    if (!fs::is_directory(root, error)) {
      err << "spframe-tool verify: " << root
          << (fs::exists(root, error) ? " is not a folder\n" : ": no such folder\n");
      unreadable = true;
      continue;
    }
    std::vector<std::string> errors;
    for (ArchiveEntry& e : ScanArchive(root, errors)) entries.push_back(std::move(e));
    for (const std::string& e : errors) err << "spframe-tool verify: " << e << "\n";
    unreadable = unreadable || !errors.empty();
  }
  // The line break keeps the parts apart: folder "a" with model "bc" and folder "ab" with model
  // "c" get different keys.
  std::vector<std::string> keys;
  for (const ArchiveEntry& e : entries) keys.push_back(e.folder + "\n" + e.model);
  std::vector<BatchJob> jobs;
  for (const std::size_t i : ShardIndices(keys, shard)) {
    BatchJob job;
    // Copied so that the job holds its own entry and does not depend on the vector.
    const ArchiveEntry entry = entries[i];
    job.label = entry.model.empty() ? entry.folder : entry.model;
    job.nodes = entry.model.empty() ? 0 : NodeCountHint(entry.model);
    job.alone = job.nodes >= kLargeModelNodes;
    job.work = [entry](int threads) { return VerifyOne(entry, threads); };
    job.watch = [](pid_t pid) { return WorkFolder(pid).string(); };
    job.clean_up = [](pid_t pid) {
      std::error_code ignored;
      fs::remove_all(WorkFolder(pid), ignored);
    };
    jobs.push_back(std::move(job));
  }
  BatchProgress progress(err, ProgressModeFor(STDERR_FILENO, a.Has("--progress")));
  const BatchResults done = RunBatch(jobs, parallel, progress);
  std::vector<json> results = Completed(jobs, done);
  // VerifyOne always sets the folder, so this fills in results that did not come from it. It
  // relies on results and jobs having the same order.
  for (std::size_t i = 0; i < results.size(); ++i) {
    if (!results[i].contains("folder")) results[i]["folder"] = jobs[i].label;
  }
  if (a.Has("--csv")) {
    PrintVerifyCsv(out, results);
  } else if (a.Has("--json")) {
    PrintVerifyJson(out, results, done.interrupted);
  } else {
    PrintVerifyTable(out, results);
  }
  return VerifyStatusCode(results, done.interrupted, unreadable);
}

}  // namespace tool
