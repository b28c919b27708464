#pragma once

// A study: one model file and the load cases, combinations and envelopes that
// a TOML study file adds to it, read and checked against the model. Loads are
// resolved here into numbers: nodal loads by degree of freedom (t, t cm, in
// structure axes) and member loads in member axes (t/m, t, t m), self-weight
// included. Every error names the study file, the line and the key, and is an
// InputError (exit status 2).

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "analysis/model/frame_model.h"
#include "spframe_tool/member_loads.h"

namespace tool {

struct LoadCase {
  std::string name;   // the key under [cases], also the name of its folder
  std::string title;  // free text
  // Loads applied at nodes as given, by degree of freedom 6 (node - 1) + k
  // (1..n): Fx Fy Fz in t, Mx My Mz in t cm, structure axes; repeated loads add.
  std::vector<double> nodal;
  // Loads on members in member axes, by member number (0 unused).
  std::vector<std::vector<MemberLoad>> member_loads;
  bool HasMemberLoads() const;
};

struct Combination {
  std::string name;
  std::string title;
  std::vector<std::pair<std::size_t, double>> factors;  // case index, factor
};

struct Envelope {
  std::string name;
  std::vector<std::size_t> combinations;  // indices into the combinations
};

struct StudyDefinition {
  std::string study_path;
  std::string model_path;  // as given, relative to the study file
  std::string model_file;  // the path to open
  analysis::FrameModel model;
  int stations = 10;  // diagram divisions per member
  std::vector<LoadCase> cases;
  std::vector<Combination> combinations;
  std::vector<Envelope> envelopes;
};

// The name of the case that holds the model file's own nodal loads (when it has
// any that are not zero).
inline constexpr const char* kModelCaseName = "model";

// Reads and checks the study file and its model.
StudyDefinition ReadStudy(const std::string& path);

// The same from the study's text, with the model already read (tests).
StudyDefinition ReadStudyText(const std::string& text, const std::string& path,
                              const analysis::FrameModel& model, const std::string& model_path);

// "5-8,12" (a list of numbers and ranges) into the numbers; an empty vector
// when the text does not read so. The list stops after the first number above
// `limit`, so that a range far beyond what exists costs nothing.
std::vector<std::int32_t> ParseNumberList(const std::string& text, std::int32_t limit = 1 << 30);

// A member's length in m and its local stiffness, as the analysis forms them.
double MemberLength(const analysis::FrameModel& model, std::int32_t member);

}  // namespace tool
