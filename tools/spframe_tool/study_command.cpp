/*
 * Carries out a study: reads its file, solves the load cases and combinations, writes the output
 * folder and sums up on the error stream. The folder is checked before anything is read or solved,
 * so an unsuitable one costs no computing time. States without results do not stop the writing;
 * they only change the exit code.
 */
#include <unistd.h>

#include <iostream>

#include "spframe_tool/command_line.h"
#include "spframe_tool/commands.h"
#include "spframe_tool/study_definition.h"
#include "spframe_tool/study_folder.h"
#include "spframe_tool/study_output.h"
#include "spframe_tool/study_solve.h"
#include "spframe_tool/tool_error.h"

namespace tool {

int RunStudy(const Args& args, std::ostream& /*out*/, std::ostream& err) {
  OptionTable known;
  known.with_value = {"--out", "--threads"};
  known.flags = {"--force", "--legacy"};
  known.aliases = {{"-o", "--out"}};
  const Arguments a = ParseArguments(args, known);
  if (a.positional.size() != 1) throw UsageError("study takes one study file");
  int threads = 0;
  if (!a.Value("--threads").empty()) {
    // Text without a leading number and a value beyond int both throw here and become the same
    // usage error.
    try {
      threads = std::stoi(a.Value("--threads"));
    } catch (const std::exception&) {
      throw UsageError("--threads needs a whole number");
    }
    if (threads < 0) throw UsageError("--threads needs a whole number, 0 or more");
  }
  const std::string& path = a.positional[0];
  const std::string folder = StudyOutputFolder(path, a.Value("--out"));
  const bool force = a.Has("--force");
  CheckOutputFolder(folder, force);
  // On a terminal the phase under way stands on one line, cleared at the end.
  const bool terminal = ::isatty(STDERR_FILENO) == 1;
  // Returns to the start of the line and erases it, so a short text leaves nothing of a longer
  // one. There is no newline, hence the flush.
  const auto phase = [&](const std::string& text) {
    if (terminal) err << "\r\033[K" << text << std::flush;
  };
  // The line is cleared also when an error ends the study, before its message.
  struct Clear {
    // Refers to `phase`, so it must be declared after it in order to be destroyed first.
    const decltype(phase)& show;
    ~Clear() { show(""); }
  } clear{phase};
  phase("reading " + path);
  const StudyDefinition study = ReadStudy(path);
  StudyOptions options;
  options.threads = threads;
  phase("solving " + std::to_string(study.cases.size()) + " load cases");
  const StudyResults results = SolveStudy(study, options);
  phase("writing " + folder);
  WriteStudyFolder(study, results, folder, force, threads, a.Has("--legacy"));
  // The destructor would run only after the summary, which needs a clear line now.
  phase("");
  int failed = 0;
  // Cases and combinations both count as failed, but only cases are listed with their reason
  // below.
  for (const LoadState& s : results.cases) failed += s.solved ? 0 : 1;
  for (const LoadState& s : results.combinations) failed += s.solved ? 0 : 1;
  err << "wrote " << folder << ": " << StudyCounts(results);
  if (failed > 0) err << "; " << failed << " without results (see report.txt)";
  err << "\n";
  for (const LoadState& s : results.cases) {
    if (!s.solved) err << "  case " << s.name << ": " << s.failure << "\n";
  }
  return failed > 0 ? kExitFindings : kExitSuccess;
}

}  // namespace tool
