#pragma once

// The names and units of a node's six displacements and of a member end's six
// forces, in the order the results hold them.

namespace tool {

inline constexpr const char* kDisplacementNames[6] = {"ux", "uy", "uz", "rx", "ry", "rz"};
inline constexpr const char* kDisplacementUnits[6] = {"cm", "cm", "cm", "rad", "rad", "rad"};
inline constexpr const char* kForceNames[6] = {"N", "Qy", "Qz", "Mt", "My", "Mz"};
inline constexpr const char* kForceUnits[6] = {"t", "t", "t", "t m", "t m", "t m"};

}  // namespace tool
