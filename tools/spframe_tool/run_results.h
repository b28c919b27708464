#pragma once

// A finished run as the reading subcommands take it: the model, the report and
// what follows from them.

#include <ostream>
#include <string>

#include "analysis/model/frame_model.h"
#include "spframe_tool/command_line.h"
#include "spframe_tool/model_source.h"
#include "spframe_tool/report_reader.h"
#include "spframe_tool/statics.h"

namespace tool {

struct RunResults {
  RunFiles files;
  analysis::FrameModel model;
  Report report;
  Statics statics;
};

// The options every reading subcommand knows: --model NAME (-m) and
// --report FILE (default: femkek.txt beside the model).
void AddRunOptions(OptionTable& known);

// The run named by the arguments (one positional DIR or model file at most).
RunResults LoadRun(const Arguments& args);

// Reads the model only; the report when it is there (`has_report`).
struct RunModel {
  RunFiles files;
  analysis::FrameModel model;
  bool has_report = false;
  Report report;
};
RunModel LoadModelAndReport(const Arguments& args);

}  // namespace tool

namespace tool {

// Reactions as CSV: the header row "node,Fx,Fy,Fz,Mx,My,Mz", then one row per
// support node; a free direction is written as 0.
void WriteReactionsCsv(std::ostream& out, const Statics& statics);

// The shortest text that reads back as the same value: 118.4f gives "118.4".
std::string ShortNumber(double value);
std::string ShortNumber(float value);
// The same text appended to `out`, for large tables.
void AppendShortNumber(std::string& out, double value);

}  // namespace tool
