#pragma once

// The texts of a study's output folder: the tables of a case or combination
// and of an envelope, the readable report, a state's diagrams.

#include <string>

#include "spframe_tool/study_definition.h"
#include "spframe_tool/study_results.h"

namespace tool {

// The tables of one state (displacements.csv, member_end_forces.csv,
// reactions.csv), as text; diagrams.csv, written to `path` a piece at a time
// (`cases` are the study's, for a combination's loads).
std::string DisplacementsCsv(const LoadState& state);
std::string EndForcesCsv(const LoadState& state);
std::string ReactionsCsv(const LoadState& state);
void WriteDiagramsCsv(const StudyDefinition& study, const std::vector<LoadState>& cases,
                      const LoadState& state, const std::string& path);

// What a study holds, as one phrase: "3 load cases, 3 combinations, 1 envelope".
std::string StudyCounts(const StudyResults& results);
// The readable report of the whole study: its opening lines, then one part per
// case, per combination and per envelope.
std::string ReportHead(const StudyDefinition& study, const StudyResults& results);
std::string StateReport(const LoadState& state);
std::string EnvelopeReport(const EnvelopeResults& envelope);
std::string StudyReport(const StudyDefinition& study, const StudyResults& results);

// The tables of an envelope: their file names, and the text of table `which`
// (an index into the names).
const std::vector<std::string>& EnvelopeTableNames();
std::string EnvelopeTable(const EnvelopeResults& envelope, std::size_t which);

}  // namespace tool
