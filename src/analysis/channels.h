#pragma once

// The file channels of a run and the files they hold. Every phase reads and
// writes through these names, so a channel means the same file everywhere.

namespace analysis {

// The model file named at the prompt.
inline constexpr int kModelChannel = 1;

// The structure's stiffness matrix, one row per line.
inline constexpr int kStiffnessDumpChannel = 2;
inline constexpr char kStiffnessDumpFile[] = "fem.txt";

// The work file of the member stiffness blocks, written by the assembly and read
// back for the member forces.
inline constexpr int kMemberStiffnessChannel = 3;
inline constexpr char kMemberStiffnessFile[] = "femprt.txt";

// The work file of the member rotation blocks, written and read back the same way.
inline constexpr int kRotationChannel = 5;
inline constexpr char kRotationFile[] = "femrot.txt";

// The report: the displacements and the member end forces.
inline constexpr int kReportChannel = 4;
inline constexpr char kReportFile[] = "femkek.txt";

}  // namespace analysis
