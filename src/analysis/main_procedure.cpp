#include "analysis/main_procedure.h"

#include <new>
#include <string>

#include "analysis/assembly.h"
#include "analysis/channels.h"
#include "analysis/displacement_report.h"
#include "analysis/frame_model.h"
#include "analysis/member_forces.h"
#include "analysis/model_reader.h"
#include "analysis/solver.h"
#include "analysis/system_preparation.h"
#include "analysis/texts.h"
#include "common/arithmetic.h"
#include "common/error_number.h"
#include "textio/text_file.h"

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

// Assembly, dump and system preparation with the stiffness held in the form
// the options ask for. GlobalStiffness is released once it has been copied into
// the system.
void FormSystem(const FrameModel& model, const AnalysisOptions& options,
                textio::TextFileTable& files, console::ConsoleWindow& console, AugmentedSystem& s) {
  const float n = UnknownCount(model);
  if (options.dense) {
    DenseStructureStiffness k;
    AssembleStructure(model, k, files, console);  // closes the two work files
    DumpStiffness(k, n, files, console);
    PrepareSystem(model, k, s, console);
    return;
  }
  StructureStiffness k;
  AssembleStructure(model, k, files, console);
  DumpStiffness(k, n, files, console, options.solver.threads);
  PrepareSystem(model, k, s, console);
}

// The phases in order.
void Analyse(textio::TextFileTable& files, console::ConsoleWindow& console,
             const AnalysisOptions& options) {
  FrameModel model;
  ReadModel(files, model);
  AugmentedSystem s;
  FormSystem(model, options, files, console, s);
  const Ranks ranks = Solve(s, console, options.solver);
  TestSolvability(ranks, console);
  ReportDisplacements(s, files, console);
  ReportMemberForces(model, s, files, console);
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
                    const AnalysisOptions& options) {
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
    Analyse(files, console, options);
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
  console.SetEndOfRunHook([&files] {
    try {
      files.CloseAll();
    } catch (...) {
    }
  });
  try {
    ShowTitle(console);
    while (RunPass(files, console, options) == PassOutcome::BackToPrompt) {
    }
  } catch (const common::EndOfRun&) {
    // The console was closed, or the solvability test ended the run after its
    // own message.
  } catch (...) {
    // An error raised while a trapped error is being handled ends the run.
  }
  EndTheRun(files, console);
}

}  // namespace analysis
