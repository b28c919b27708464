#pragma once

// The JSON form of a study's results (study.json): one document, laid out as
// the README describes, written a state at a time.

#include <string>

#include "spframe_tool/study_results.h"

namespace tool {

// The document of one case or combination, and of one envelope.
std::string StateJson(const LoadState& state);
std::string EnvelopeJson(const EnvelopeResults& envelope);

// The whole document from the parts above (each already JSON text).
std::string StudyJson(const StudyResults& results, const std::vector<std::string>& cases,
                      const std::vector<std::string>& combinations,
                      const std::vector<std::string>& envelopes);

}  // namespace tool
