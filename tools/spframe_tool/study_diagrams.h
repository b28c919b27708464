#pragma once

// The diagrams of a study: the internal forces along each member of a case or
// a combination (diagrams.csv), and their envelope over an envelope's
// combinations (diagrams_max.csv, diagrams_min.csv).

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "spframe_tool/study_definition.h"
#include "spframe_tool/study_results.h"

namespace tool {

// diagrams.csv of one state, written to `path` a piece at a time (`cases` are
// the study's, for a combination's loads).
void WriteDiagramsCsv(const StudyDefinition& study, const std::vector<LoadState>& cases,
                      const LoadState& state, const std::string& path);

// The opening line of an envelope's diagram tables.
extern const char* const kEnvelopeDiagramHeader;

// The rows of an envelope's diagram tables for members first..last - 1
// (0-based): at every place where one of its combinations has a diagram row,
// the largest ([0]) and the smallest ([1]) value of each internal force over
// the combinations, with the combination that gives each, in the order of the
// columns, separated by ";" (the first in the envelope's list where two give
// the same value). A combination without results takes no part. along[m]
// gets the largest and smallest values over the rows of member m (the first
// place where two are equal).
std::array<std::string, 2> EnvelopeDiagramRows(const StudyDefinition& study,
                                               const StudyResults& results,
                                               const EnvelopeResults& envelope, std::size_t first,
                                               std::size_t last, std::vector<AlongMember>& along);

}  // namespace tool
