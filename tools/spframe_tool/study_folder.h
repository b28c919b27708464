#pragma once

// The output folder of a study: study.json, report.txt, and a folder per case,
// combination and envelope with its CSV tables. The folder is written under a
// temporary name beside its place and renamed at the end, so that an error
// leaves nothing; an existing folder is replaced only with `force`, and only
// once the new one is complete.

#include <string>

#include "spframe_tool/study_definition.h"
#include "spframe_tool/study_results.h"

namespace tool {

// The folder a study writes to: `out`, or the study file's name without its
// extension beside it.
std::string StudyOutputFolder(const std::string& study_path, const std::string& out);

// InputError when `folder` exists and `force` is not set, or is not a folder.
void CheckOutputFolder(const std::string& folder, bool force);

// Writes everything; `thread_setting` threads write the files side by side
// (0: one per CPU). With `legacy`, each case's folder gets legacy/ with its
// model file and the four files the main procedure writes for it.
void WriteStudyFolder(const StudyDefinition& study, const StudyResults& results,
                      const std::string& folder, bool force, int thread_setting = 0,
                      bool legacy = false);

}  // namespace tool
