#pragma once

// A study's case, combination or envelope as the pictures and the view take
// it: a report built from the state's displacements and end forces, and the
// extras (its nodal loads, the internal forces along each member, an
// envelope's smallest values).

#include <string>
#include <vector>

#include "analysis/model/frame_model.h"
#include "spframe_tool/plot_scene.h"
#include "spframe_tool/report_reader.h"
#include "spframe_tool/study_results.h"

namespace tool {

struct StudyState {
  Report report;
  StateExtras extras;
  bool deformable = true;                // an envelope has no one deformed shape
  std::vector<StateReaction> reactions;  // a case's or combination's; none for an envelope
};

// The names of a study's states: its cases, combinations and envelopes.
std::vector<std::string> StudyStateNames(const StudyResults& results);

// The state `name` of the study written into `folder`; InputError when there is
// no such state, when it did not solve, or when the study has another model
// (another node or member count).
StudyState LoadStudyState(const StudyResults& results, const std::string& folder,
                          const std::string& name, const analysis::FrameModel& model);

// The model file a study names, beside the folder it wrote: the study file's
// folder (as named in study.json, from the folder's parent) and its model.
std::string StudyModelPath(const StudyResults& results, const std::string& folder);

}  // namespace tool
