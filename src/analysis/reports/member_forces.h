#pragma once

// The second section of "femkek.txt": the end forces of every member, recovered
// from the member stiffness and rotation blocks of "femprt.txt" and "femrot.txt"
// and the solved displacements, in structure axes and then in member axes.

#include <vector>

#include "analysis/model/frame_model.h"
#include "analysis/reports/equilibrium_residual.h"
#include "analysis/system/augmented_system.h"
#include "common/table.h"
#include "console/console_window.h"
#include "textio/text_file.h"

namespace analysis {

// One member's block as read back from the work files: its end nodes and the
// 12 x 12 matrices G (MemberGlobalStiffness) and R (the transposed
// RotationMatrix), both (r, c) from 1.
struct MemberReadBack {
  float ni = 0;  // end i
  float nj = 0;  // end j
  Table2D<double> G;
  Table2D<double> R;
};

// Rows 2m - 1 (end i) and 2m (end j) of member m; columns 1..6 are the force
// components along X, Y, Z (t) and the moments about X, Y, Z (t m), in structure
// axes (MemberGlobalEndForces) or member axes (N, Qy, Qz, Mt, My, Mz).
struct MemberEndForces {
  Table2D<double> MemberGlobalEndForces;
  Table2D<double> MemberLocalEndForces;
};

// Reads one member's block pair at the channels' positions: ni, nj from channel
// 3 ("femprt.txt") and two discarded node numbers from channel 5 ("femrot.txt"),
// then for c = 1..12, r = 1..12 G(r, c) from 3 and R(r, c) from 5. The tables of
// `block` must have been created with bounds 12.
void ReadMemberBlocks(textio::TextFileTable& files, MemberReadBack& block);

// Creates both tables with 2M rows (M = member count as a float).
void CreateEndForceTables(float member_count, MemberEndForces& forces);

// Fills rows 2m - 1 and 2m of both tables for member m (a float position) from
// its read-back block and the solution u(d) = S(n + 1, d).
void ComputeMemberEndForces(const MemberReadBack& block, const AugmentedSystem& s, float m,
                            MemberEndForces& forces);

// The same from the displacements u[d] = u(d), d = 0..n (the solution of one
// load case); a degree of freedom outside them raises 9.
void ComputeMemberEndForces(const MemberReadBack& block, const std::vector<double>& u, float m,
                            MemberEndForces& forces);

// Creates the force tables, opens "femprt.txt" as channel 3 and "femrot.txt" as
// channel 5 for input, and appends "各部材の応力" and one 15-line block per
// member to channel 4. The three channels stay open.
// Returns every member's G times the solution summed at the unknowns, for the
// equilibrium note (equilibrium_residual.h).
EquilibriumTally ReportMemberForces(const FrameModel& model, const AugmentedSystem& s,
                                    textio::TextFileTable& files, console::ConsoleWindow& console);

}  // namespace analysis
