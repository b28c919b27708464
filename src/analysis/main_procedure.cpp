#include "analysis/main_procedure.h"

#include <algorithm>
#include <new>
#include <string>

#include "analysis/channels.h"
#include "analysis/console_poll.h"
#include "analysis/dump/background_dump.h"
#include "analysis/dump/dump_overlap.h"
#include "analysis/dump/stiffness_dump.h"
#include "analysis/dump/structure_dump.h"
#include "analysis/model/frame_model.h"
#include "analysis/model/model_reader.h"
#include "analysis/reference/dense_preparation.h"
#include "analysis/reference/dense_stiffness.h"
#include "analysis/reports/displacement_report.h"
#include "analysis/reports/member_forces.h"
#include "analysis/solve.h"
#include "analysis/system/assembly.h"
#include "analysis/system/solver.h"
#include "analysis/system/system_preparation.h"
#include "analysis/texts.h"
#include "common/arithmetic.h"
#include "common/error_number.h"
#include "textio/text_file.h"
#include "threads/cpu_share.h"
#include "threads/cpus.h"

namespace analysis {

namespace {

using console::MessageIcon;

enum class PassOutcome { BackToPrompt, Ended };

void ShowTitle(console::ConsoleWindow& console) {
  console.Locate(6, 2);
  console.SetColour(6);
  console.WriteText(kTitle, true);
  console.Locate(6, 4);
  console.SetColour(3);
  console.WriteText(kSubtitle, true);
}

// The prompt is written over itself on every pass; the rest of the screen stays.
std::string AskForFileName(console::ConsoleWindow& console) {
  console.Locate(10, 10);
  console.SetColour(5);
  console.WriteText(kPrompt, false);
  console.SetColour(7);
  return console.ReadLine();
}

// Each output file is created new, so an existing one raises 64 and stays as it is.
void OpenOutputFiles(textio::TextFileTable& files) {
  files.OpenOutput(kStiffnessDumpChannel, kStiffnessDumpFile);
  files.OpenOutput(kMemberStiffnessChannel, kMemberStiffnessFile);
  files.OpenOutput(kRotationChannel, kRotationFile);
  files.OpenOutput(kReportChannel, kReportFile);
}

// Assembly, dump, system preparation and solve with the stiffness dense: every
// phase after the one before it, on the calling thread.
Ranks FormAndSolveDense(const FrameModel& model, const AnalysisOptions& options,
                        textio::TextFileTable& files, PhasePoll& poll, AugmentedSystem& s) {
  {
    DenseStructureStiffness k;
    AssembleStructure(model, k, files, poll);  // closes the two work files
    if (options.stiffness_dump) DumpStiffness(k, files, poll);
    PrepareSystem(model, k, s, poll);
  }  // GlobalStiffness is released once it has been copied into the system
  return Solve(s, poll, options.solver);
}

// The same phases with the stiffness by its pattern. The dump runs on its own
// thread, beside the preparation and the solve when there are CPUs enough;
// GlobalStiffness lives until the dump has ended. While the dump runs it holds
// its CPUs in `share`, and a solver with workers enough has as many of them sit
// its blocks out (see threads::WorkTeam); once the dump has ended they all take
// part again.
Ranks FormAndSolve(const FrameModel& model, const AnalysisOptions& options,
                   textio::TextFileTable& files, PhasePoll& poll, RunningDump& running,
                   AugmentedSystem& s) {
  StructureStiffness k;
  AssembleStructure(model, k, files, poll, options.solver.threads);
  if (!options.stiffness_dump) {
    PrepareSystem(model, k, s, poll, options.solver.threads);
    return Solve(s, poll, options.solver);
  }
  const int thread_count = threads::ThreadCount(options.solver.threads);
  threads::CpuShare share;
  BackgroundDump dump(
      running, [&](const DumpPoll& stop) { DumpStiffness(k, files, stop, thread_count); },
      [&poll] { poll.Step(); }, &share, std::min(thread_count, kDumpMostThreads));
  Ranks ranks;
  const auto phases = [&] {
    PrepareSystem(model, k, s, poll, options.solver.threads);
    SolverOptions solver = options.solver;
    solver.cpu_share = &share;
    ranks = Solve(s, poll, solver);
  };
  if (threads::AvailableCpus() >= options.overlap_from_cpus) {
    RunBesideDump(dump, poll, phases);
  } else {
    WaitForDump(dump, poll);
    phases();
  }
  return ranks;
}

// The phases in order. Only the reports reach the screen; the phases before
// them look at the console through their poll.
void Analyse(textio::TextFileTable& files, console::ConsoleWindow& console,
             const AnalysisOptions& options, RunningDump& running) {
  FrameModel model;
  ReadModel(files, model);
  AugmentedSystem s;
  ConsolePoll poll(console);
  const Ranks ranks = options.dense ? FormAndSolveDense(model, options, files, poll, s)
                                    : FormAndSolve(model, options, files, poll, running, s);
  TestSolvability(ranks);
  ReportDisplacements(s, files, console);
  const EquilibriumTally tally = ReportMemberForces(model, s, files, console);
  if (options.mechanism_note != nullptr) *options.mechanism_note = MechanismNote(model, tally);
  files.CloseAll();
}

// The trap: 63 shows its message, closes every channel and goes back to the
// prompt; any other number shows "解けません" and ends the run.
PassOutcome Trap(common::ErrorNumber number, textio::TextFileTable& files,
                 console::ConsoleWindow& console) {
  if (number == common::ErrorNumber::FileNotFound) {
    console.ShowMessage(kErrorCaption, kNoSuchFile, MessageIcon::Stop);
    files.CloseAll();
    return PassOutcome::BackToPrompt;
  }
  console.ShowMessage(kErrorCaption, kCannotSolve, MessageIcon::Stop);
  return PassOutcome::Ended;
}

// One pass from the prompt: open the named file, check its tag, create the four
// output files and run the phases. A wrong tag leads back to the prompt without
// the trap.
PassOutcome RunPass(textio::TextFileTable& files, console::ConsoleWindow& console,
                    const AnalysisOptions& options, RunningDump& running) {
  const std::string name = AskForFileName(console);
  try {
    files.OpenInput(kModelChannel, name);
    if (files.ReadText(kModelChannel) != kModelTag) {
      console.ShowMessage(kErrorCaption, kWrongTag, MessageIcon::Exclamation);
      files.CloseAll();
      return PassOutcome::BackToPrompt;
    }
    OpenOutputFiles(files);
    console.SetColour(7);
    Analyse(files, console, options, running);
    return PassOutcome::Ended;
  } catch (const NoSolution&) {
    console.ShowMessage(kErrorCaption, kNoSolution, MessageIcon::Exclamation);
    return PassOutcome::Ended;
  } catch (const common::NumberedError& error) {
    return Trap(error.Number(), files, console);
  } catch (const std::bad_alloc&) {
    return Trap(common::ErrorNumber::OutOfMemory, files, console);
  }
}

// The end of the run: every open file is closed (an output file gets its 1A), the
// console closes at once. Nothing raised here can stop the end.
void EndTheRun(textio::TextFileTable& files, console::ConsoleWindow& console) {
  try {
    files.CloseAll();
  } catch (...) {
  }
  console.SetEndOfRunHook(nullptr);
  try {
    console.CloseConsole();
  } catch (...) {
  }
}

}  // namespace

void RunMainProcedure(console::ConsoleWindow& console, const AnalysisOptions& options) {
  textio::TextFileTable files;
  RunningDump running;
  // The hook may run inside a message check while the dump writes "fem.txt" on
  // its own thread: the dump is stopped and joined before any file is closed.
  console.SetEndOfRunHook([&files, &running] {
    running.Stop();
    try {
      files.CloseAll();
    } catch (...) {
    }
  });
  try {
    ShowTitle(console);
    while (RunPass(files, console, options, running) == PassOutcome::BackToPrompt) {
    }
  } catch (const common::EndOfRun&) {
    // The console was closed.
  } catch (...) {
    // An error raised while a trapped error is being handled ends the run.
  }
  EndTheRun(files, console);
}

}  // namespace analysis
