#pragma once

// The texts of a study's output folder: the tables of a case or combination
// and of an envelope, the readable report, a state's diagrams.

#include <string>

#include "spframe_tool/study_definition.h"
#include "spframe_tool/study_results.h"

namespace tool {

// A table's cell: the shortest text that reads back as the value, a negative
// zero as 0; Cells appends ",CELL" for each of six values.
void AddCell(std::string& out, double value);
void Cells(std::string& out, const Six& values);

// The tables of one state (displacements.csv, member_end_forces.csv,
// reactions.csv), as text.
std::string DisplacementsCsv(const LoadState& state);
std::string EndForcesCsv(const LoadState& state);
std::string ReactionsCsv(const LoadState& state);

// What a study holds, as one phrase: "3 load cases, 3 combinations, 1 envelope".
std::string StudyCounts(const StudyResults& results);
// The readable report of the whole study: its opening lines, then one part per
// case, per combination and per envelope (with its extremes along the members,
// one per member, when it has them).
std::string ReportHead(const StudyDefinition& study, const StudyResults& results);
std::string StateReport(const LoadState& state);
std::string EnvelopeReport(const EnvelopeResults& envelope, const std::vector<AlongMember>& along);

// The tables of an envelope: their file names, and the text of table `which`
// (an index into the names).
const std::vector<std::string>& EnvelopeTableNames();
std::string EnvelopeTable(const EnvelopeResults& envelope, std::size_t which);

}  // namespace tool
