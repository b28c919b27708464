#pragma once

// The reader of the model data file.

#include "analysis/model/frame_model.h"
#include "textio/text_file.h"

namespace analysis {

// Reads the counts, the node, member and section records and the load and support
// records from channel 1, positioned just after the tag, into `model`.
void ReadModel(textio::TextFileTable& files, FrameModel& model);

}  // namespace analysis
