#pragma once

// The augmented system of a generated frame, prepared through the program's
// phases (read, assembly, preparation) in a scratch folder, for the benchmarks
// that time the solver alone.

#include "analysis/model/frame_model.h"
#include "analysis/model/model_reader.h"
#include "analysis/system/assembly.h"
#include "analysis/system/augmented_system.h"
#include "analysis/system/system_preparation.h"
#include "support/bench_workspace.h"
#include "support/frame_model_text.h"
#include "support/phase_polls.h"
#include "textio/text_file.h"

namespace support {

// K is the stiffness form: the program's sparse one or the dense reference.
template <class K = analysis::StructureStiffness>
analysis::AugmentedSystem PreparedSystem(const FrameShape& shape) {
  const Workspace workspace("prepared-system", FrameModelText(shape));
  support::QuietPoll poll;
  textio::TextFileTable files;
  OpenModelAndWorkFiles(files);
  analysis::FrameModel model;
  analysis::ReadModel(files, model);
  analysis::AugmentedSystem s;
  K k;
  analysis::AssembleStructure(model, k, files, poll);
  analysis::PrepareSystem(model, k, s, poll);
  return s;
}

}  // namespace support
