#pragma once

// The working folder of a benchmark run: a fresh scratch folder holding only the
// generated model file, and the channels the phases before the dump expect.

#include <fstream>
#include <string>
#include <string_view>

#include "analysis/channels.h"
#include "support/scratch_directory.h"
#include "textio/text_file.h"

namespace support {

inline constexpr char kModelName[] = "model.spf";

// The working directory while it lives; removed with all it holds afterwards.
struct Workspace {
  support::ScratchDirectory scratch;
  Workspace(std::string_view label, const std::string& model_text) : scratch(label) {
    std::ofstream(kModelName, std::ios::binary) << model_text;
  }
};

// Opens the model (its tag read, as the main procedure does) and creates the two
// work files that the assembly writes.
inline void OpenModelAndWorkFiles(textio::TextFileTable& files) {
  files.OpenInput(analysis::kModelChannel, kModelName);
  files.ReadText(analysis::kModelChannel);
  files.OpenOutput(analysis::kMemberStiffnessChannel, analysis::kMemberStiffnessFile);
  files.OpenOutput(analysis::kRotationChannel, analysis::kRotationFile);
}

}  // namespace support
