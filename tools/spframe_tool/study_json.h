#pragma once

// The JSON form of a study's results (study.json): one document, laid out as
// the README describes, written a state at a time.

#include <string>

#include "spframe_tool/study_results.h"

namespace tool {

// The document of one case or combination, and of one envelope.
std::string StateJson(const LoadState& state);
std::string EnvelopeJson(const EnvelopeResults& envelope);

// The document's opening: the study, the model and the units. The document is
// that, then ",\n \"cases\": [" with the cases' texts joined by ",\n" and "]",
// the same for "combinations" and "envelopes", and "}".
std::string StudyJsonHead(const StudyResults& results);

}  // namespace tool
