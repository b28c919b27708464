#pragma once

// Where a run's files are: the model file (named, or found in the folder by its
// tag) and the report the run left beside it.

#include <string>
#include <string_view>

#include "analysis/channels.h"
#include "analysis/model/frame_model.h"
#include "spframe_tool/text_encoding.h"

namespace tool {

// The names of the four files a run writes, in the order it creates them,
// which only the batch commands write (through the main procedure itself).
inline constexpr const char* kRunOutputNames[] = {analysis::kStiffnessDumpFile,
                                                  analysis::kMemberStiffnessFile,
                                                  analysis::kRotationFile, analysis::kReportFile};
bool IsRunOutputName(const std::string& name);

// True when the first field of the text is the tag "SPF", read as the analysis
// reads it; LF line ends and a UTF-8 byte-order mark are allowed.
bool HasModelTag(std::string_view bytes);

// The one file in `dir` whose first field is the tag; InputError when there is
// none or more than one (the message lists them and asks for --model).
std::string FindModelFile(const std::string& dir);

struct RunFiles {
  std::string dir;
  std::string model;   // path of the model file
  std::string report;  // path of femkek.txt in dir
};

// `place` is a folder (default ".") or a model file; `model` a model name given
// with --model, relative to the folder.
RunFiles LocateRun(const std::string& place, const std::string& model);

// Reads a model file as the analysis does (CP932 CR LF after normalizing; the tag
// checked); InputError naming the file and the reader's error number.
analysis::FrameModel LoadModel(const std::string& path);

// The same for text already normalized.
analysis::FrameModel ReadModelText(const std::string& cp932, const std::string& path);

}  // namespace tool
