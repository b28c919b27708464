#pragma once

// The main procedure run on a model text in a fresh folder, and what it left:
// the four output files, the screen calls and the message boxes.

#include <fstream>
#include <string>
#include <vector>

#include "analysis/channels.h"
#include "analysis/main_procedure.h"
#include "support/fake_consoles.h"
#include "support/file_bytes.h"
#include "support/scratch_directory.h"

namespace support {

struct WholeRun {
  std::vector<std::string> files;  // fem.txt, femprt.txt, femrot.txt, femkek.txt
  std::vector<std::string> calls;
  std::vector<Message> messages;
  int closed = 0;
};

// `console` answers the prompt with "model.spf", the model's name.
inline WholeRun RunWhole(const std::string& model, const analysis::AnalysisOptions& options,
                         RecordingModelConsole& console) {
  ScratchDirectory scratch("whole-run");
  std::ofstream("model.spf", std::ios::binary) << model;
  analysis::RunMainProcedure(console, options);
  WholeRun run{{}, console.calls, console.messages, console.closed};
  for (const char* name : {analysis::kStiffnessDumpFile, analysis::kMemberStiffnessFile,
                           analysis::kRotationFile, analysis::kReportFile}) {
    run.files.push_back(FileBytes(name));
  }
  return run;
}

inline WholeRun RunWhole(const std::string& model, const analysis::AnalysisOptions& options) {
  RecordingModelConsole console;
  return RunWhole(model, options, console);
}

}  // namespace support
