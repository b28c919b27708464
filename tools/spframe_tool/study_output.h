#pragma once

// The output folder of a study: study.json, report.txt, and a folder per case,
// combination and envelope with its CSV tables. The folder is written under a
// temporary name beside its place and renamed at the end, so that an error
// leaves nothing; an existing folder is replaced only with `force`.

#include <string>

#include "spframe_tool/study_definition.h"
#include "spframe_tool/study_results.h"

namespace tool {

// The folder a study writes to: `out`, or the study file's name without its
// extension beside it.
std::string StudyOutputFolder(const std::string& study_path, const std::string& out);

// InputError when `folder` exists and `force` is not set.
void CheckOutputFolder(const std::string& folder, bool force);

// The tables of one state (displacements.csv, member_end_forces.csv,
// reactions.csv), as text; diagrams.csv, written to `path` a piece at a time
// (`cases` are the study's, for a combination's loads).
std::string DisplacementsCsv(const LoadState& state);
std::string EndForcesCsv(const LoadState& state);
std::string ReactionsCsv(const LoadState& state);
void WriteDiagramsCsv(const StudyDefinition& study, const std::vector<LoadState>& cases,
                      const LoadState& state, const std::string& path);

// The readable report of the whole study, and its opening lines.
// What a study holds, as one phrase: "3 load cases, 3 combinations, 1 envelope".
std::string StudyCounts(const StudyResults& results);
std::string ReportHead(const StudyDefinition& study, const StudyResults& results);
std::string StudyReport(const StudyDefinition& study, const StudyResults& results);

// Writes everything; `thread_setting` threads format the states side by side
// (0: one per CPU). With `legacy`, each case's folder gets legacy/ with its
// model file and the four files the main procedure writes for it.
void WriteStudyFolder(const StudyDefinition& study, const StudyResults& results,
                      const std::string& folder, bool force, int thread_setting = 0,
                      bool legacy = false);

}  // namespace tool
