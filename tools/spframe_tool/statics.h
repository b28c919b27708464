#pragma once

// Support reactions, the equilibrium of the whole frame, the maxima of the
// results and the free unknowns, from a model and the report of its run.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "analysis/model/frame_model.h"
#include "spframe_tool/report_reader.h"

namespace tool {

// The names of the six components at a node, for messages: "translation along
// x" ... "rotation about z".
std::string DirectionName(int k);

// Fx Fy Fz (t), Mx My Mz (t m) in structure axes: what the support exerts on the
// node, R = sum of the member end forces at the node turned to structure axes,
// minus the applied load. Free directions hold 0.
struct Reaction {
  std::int32_t node = 0;
  std::array<bool, 6> restrained{};
  Six value{};
};

// Sums over the frame: forces, and moments about the origin (t m). The residual
// is loads + reactions; it is set relative to the largest load component
// (forces) and to the largest moment a load or the largest force times the
// model's size gives (moments).
struct Equilibrium {
  Six loads{}, reactions{}, residual{};
  double force_scale = 0, moment_scale = 0;
  double relative_force = 0, relative_moment = 0;
};

struct Extreme {
  double value = 0;       // signed, largest in magnitude
  std::int32_t item = 0;  // node, or member; 0 when there is none
  int end = 0;            // 0 end i, 1 end j (members only)
  float node = 0;         // the node at that end
};

struct FreeUnknown {
  std::int32_t node = 0;
  int direction = 0;  // 0..5: ux uy uz rx ry rz
};

struct Statics {
  std::vector<Reaction> reactions;
  Equilibrium equilibrium;
  std::array<Extreme, 6> displacement{};  // ux .. rz (cm, rad)
  std::array<Extreme, 6> force{};         // N Qy Qz Mt My Mz (t, t m)
  std::vector<FreeUnknown> free;
};

Statics ComputeStatics(const analysis::FrameModel& model, const Report& report);

// The applied load at a node in t and t m (the model gives moments in t cm).
Six NodeLoad(const analysis::FrameModel& model, std::int32_t node);

// The member's end forces turned to structure axes (t, t m), end 0 or 1.
Six StructureEndForces(const analysis::FrameModel& model, const Report& report, std::int32_t member,
                       int end);

}  // namespace tool
