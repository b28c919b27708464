#pragma once

// The calculation report of a run as a sequence of blocks (headings, text,
// tables, pictures), built once and written as PDF or HTML. A block holds
// finished texts, so that both writers show the same figures.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "spframe_tool/equilibrium_verdict.h"
#include "spframe_tool/model_source.h"
#include "spframe_tool/plot_render.h"
#include "spframe_tool/plot_scene.h"
#include "spframe_tool/statics.h"

namespace tool {

struct ReportTable {
  std::vector<std::string> header;
  std::vector<double> widths;  // shares of the line, one per column
  std::vector<std::vector<std::string>> rows;
  std::size_t text_columns = 1;  // the first columns are left-aligned, the rest numbers
};

struct ReportBlock {
  enum class Kind { Heading, Paragraph, Table, Picture, MemberSheet } kind = Kind::Paragraph;
  std::string text;  // heading, paragraph, or a picture's caption
  ReportTable table;
  std::optional<PlotScene> scene;  // Picture and MemberSheet
  PlotView view = PlotView::Iso;
  std::int32_t member = 0;  // MemberSheet
  bool emphasis = false;    // a paragraph that is a verdict or a failure
};

struct ReportDocument {
  std::string title;                                       // "Calculation report: portal.spf"
  std::vector<std::pair<std::string, std::string>> facts;  // the title block
  std::vector<ReportBlock> blocks;
};

struct CalcReportOptions {
  bool full = false;    // every table in full, whatever the model's size
  std::string date;     // "2027-01-03 21:10 UTC"; set by the command
  std::string report;   // the report's path, or "" when there is none
  std::string failure;  // why there are no results ("" when there are)
};

// Tables longer than this are shown in full only with `full`; otherwise the
// report says how many rows were left out and where the maxima are.
inline constexpr std::size_t kShortTable = 300;

// `report` and `statics` null: the model alone, with `options.failure` saying why.
ReportDocument BuildCalcReport(const RunFiles& files, const analysis::FrameModel& model,
                               const Report* report, const Statics* statics,
                               const CalcReportOptions& options);

// RoundingBound and EquilibriumHolds: spframe_tool/equilibrium_verdict.h.

}  // namespace tool
