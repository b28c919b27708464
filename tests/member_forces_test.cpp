// Member end forces: the single-precision sums, the member-axis transformation
// with its threshold, and the report section written from real work files.

#include "analysis/reports/member_forces.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <utility>

#include "analysis/channels.h"
#include "common/error_number.h"
#include "support/fake_consoles.h"
#include "support/file_bytes.h"
#include "support/raised.h"
#include "support/scratch_directory.h"

namespace {

namespace fs = std::filesystem;
using analysis::AugmentedSystem;
using analysis::MemberEndForces;
using analysis::MemberReadBack;

using support::QuietConsole;
using support::Raised;

// A solved system of n = 6 x nodes unknowns whose solution u(d) = S(n + 1, d).
AugmentedSystem Solution(int nodes, const std::map<int, double>& u) {
  AugmentedSystem s;
  const int n = 6 * nodes;
  s.CreateProfile(static_cast<float>(n));
  for (const auto& [d, value] : u) s.Cell(n + 1, d) = value;
  return s;
}

MemberReadBack Block(float ni, float nj) {
  MemberReadBack block;
  block.ni = ni;
  block.nj = nj;
  block.G.Create(12, 12);
  block.R.Create(12, 12);
  for (int k = 1; k <= 12; ++k) block.R(k, k) = 1.0;
  return block;
}

TEST(MemberEndForces, StructureAxisSumIsRoundedToSingleAfterEveryTerm) {
  // Two ends moving 1 cm along X under a cancelling column: single-precision
  // rounding of 123.456789 leaves a residue instead of zero.
  MemberReadBack block = Block(1, 2);
  block.G(1, 1) = 123.456789;
  block.G(7, 1) = -123.456789;
  const AugmentedSystem s = Solution(2, {{1, 1.0}, {7, 1.0}});
  MemberEndForces forces;
  analysis::CreateEndForceTables(1, forces);
  analysis::ComputeMemberEndForces(block, s, 1, forces);
  EXPECT_EQ(forces.MemberGlobalEndForces(1, 1), -1.8906249579231371e-06);
  EXPECT_EQ(forces.MemberLocalEndForces(1, 1), -1.8906249579231371e-06);
}

TEST(MemberEndForces, EndsTakeTheirNodesDisplacementsAndMomentsTurnToTonneMetres) {
  // Member 2 from node 5 to node 3 with G = identity: end i reads u(25..30),
  // end j u(13..18); moments are divided by 100.
  MemberReadBack block = Block(5, 3);
  for (int k = 1; k <= 12; ++k) block.G(k, k) = 1.0;
  std::map<int, double> u;
  for (int c = 1; c <= 6; ++c) {
    u[24 + c] = 10.0 * c;
    u[12 + c] = -1000.0 * c;
  }
  const AugmentedSystem s = Solution(5, u);
  MemberEndForces forces;
  analysis::CreateEndForceTables(2, forces);
  analysis::ComputeMemberEndForces(block, s, 2, forces);
  for (int c = 1; c <= 6; ++c) {
    SCOPED_TRACE("component " + std::to_string(c));
    const double divisor = c >= 4 ? 100.0 : 1.0;
    EXPECT_EQ(forces.MemberGlobalEndForces(3, c), 10.0 * c / divisor);
    EXPECT_EQ(forces.MemberGlobalEndForces(4, c), -1000.0 * c / divisor);
    EXPECT_EQ(forces.MemberGlobalEndForces(1, c), 0.0) << "member 1's rows are untouched";
  }
}

TEST(MemberEndForces, MemberAxesFollowTheRotationAndClearBelowTheThreshold) {
  // A member along +Y: local x is global Y, local y is -X. R holds the
  // transposed rotation, so R(2, 1) = 1 and R(1, 2) = -1 in each block.
  struct Row {
    const char* name;
    double fx;
    double fy;
    double n;   // expected N = FY
    double qy;  // expected Qy = -FX
  };
  const double threshold = static_cast<double>(1e-8f);
  const Row rows[] = {
      {"plain", 2.0, 3.0, 3.0, -2.0},
      {"exactly the threshold stays", 0.0, threshold, threshold, 0.0},
      {"just below is cleared", 0.0, static_cast<double>(9.99999e-9f), 0.0, 0.0},
      {"negative threshold stays", threshold, 0.0, 0.0, -threshold},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    MemberReadBack block = Block(1, 2);
    for (int b = 0; b < 4; ++b) {
      block.R(3 * b + 1, 3 * b + 1) = 0.0;
      block.R(3 * b + 2, 3 * b + 2) = 0.0;
      block.R(3 * b + 2, 3 * b + 1) = 1.0;
      block.R(3 * b + 1, 3 * b + 2) = -1.0;
    }
    block.G(1, 1) = 1.0;
    block.G(2, 2) = 1.0;
    const AugmentedSystem s = Solution(2, {{1, row.fx}, {2, row.fy}});
    MemberEndForces forces;
    analysis::CreateEndForceTables(1, forces);
    analysis::ComputeMemberEndForces(block, s, 1, forces);
    EXPECT_EQ(forces.MemberLocalEndForces(1, 1), row.n);
    EXPECT_EQ(forces.MemberLocalEndForces(1, 2), row.qy);
    EXPECT_EQ(forces.MemberLocalEndForces(1, 3), 0.0);
  }
}

TEST(MemberEndForces, MemberAxisTermsTakeTheirComponentFromTheEndOfJ) {
  // R as read back may hold values outside its diagonal blocks. The term of
  // I = 7 in N at end i uses the X force of end i (2), not of end j (5):
  // N_i = 2 x 1 + 2 x 0.5 = 3 and N_j = 5 x 0.25 + 5 x 1 = 6.25.
  MemberReadBack block = Block(1, 2);
  for (int k = 1; k <= 12; ++k) block.G(k, k) = 1.0;
  block.R(7, 1) = 0.5;
  block.R(1, 7) = 0.25;
  const AugmentedSystem s = Solution(2, {{1, 2.0}, {7, 5.0}});
  MemberEndForces forces;
  analysis::CreateEndForceTables(1, forces);
  analysis::ComputeMemberEndForces(block, s, 1, forces);
  EXPECT_EQ(forces.MemberLocalEndForces(1, 1), 3.0);
  EXPECT_EQ(forces.MemberLocalEndForces(2, 1), 6.25);
}

TEST(MemberEndForces, NodeOutsideTheSystemIsASubscriptError) {
  MemberReadBack block = Block(1, 3);
  const AugmentedSystem s = Solution(2, {});
  MemberEndForces forces;
  analysis::CreateEndForceTables(1, forces);
  EXPECT_EQ(Raised([&] { analysis::ComputeMemberEndForces(block, s, 1, forces); }),
            common::ErrorNumber::SubscriptOutOfRange);
}

// Copies the case's work files that exist into the working directory.
void CopyWorkFiles(const fs::path& fixture) {
  for (const char* name : {"femprt.txt", "femrot.txt"}) {
    if (fs::exists(fixture / name)) fs::copy_file(fixture / name, name);
  }
}

analysis::FrameModel ThreeMembers() {
  analysis::FrameModel model;
  model.node_count = 5;
  model.member_count = 3;
  model.member.first_node.Create(3);
  model.member.second_node.Create(3);
  const float ends[3][2] = {{1, 2}, {5, 3}, {2, 4}};
  for (int m = 1; m <= 3; ++m) {
    model.member.first_node(m) = ends[m - 1][0];
    model.member.second_node(m) = ends[m - 1][1];
  }
  return model;
}

TEST(ReportMemberForces, WritesTheSectionFromTheWorkFiles) {
  const fs::path fixture = fs::path(SPFRAME_TEST_DATA) / "member_forces" / "three-members";
  const support::ScratchDirectory cwd("member-forces");
  CopyWorkFiles(fixture);
  const analysis::FrameModel model = ThreeMembers();
  const AugmentedSystem s = Solution(5, {{1, 1.0},
                                         {7, 1.0},
                                         {8, 1.0},
                                         {20, 4.0},
                                         {25, 2.5},
                                         {26, -9.87654e-5},
                                         {28, 100.0},
                                         {29, 250.0},
                                         {30, -3.0},
                                         {13, 1.5},
                                         {18, 123.4}});
  textio::TextFileTable files;
  QuietConsole console;
  files.OpenOutput(analysis::kReportChannel, "femkek.txt");
  analysis::ReportMemberForces(model, s, files, console);
  EXPECT_TRUE(files.IsOpen(analysis::kMemberStiffnessChannel));
  EXPECT_TRUE(files.IsOpen(analysis::kRotationChannel));
  files.CloseAll();
  EXPECT_EQ(support::FileBytes(cwd.Path() / "femkek.txt"),
            support::FileBytes(fixture / "femkek.txt"));
}

TEST(ReportMemberForces, ShortWorkFilesKeepTheBlocksWrittenBeforeTheFailure) {
  // Three members, but the work files hold the first member's blocks only.
  const fs::path fixture = fs::path(SPFRAME_TEST_DATA) / "member_forces" / "one-block-of-three";
  const support::ScratchDirectory cwd("member-forces");
  CopyWorkFiles(fixture);
  const analysis::FrameModel model = ThreeMembers();
  const AugmentedSystem s = Solution(5, {{1, 1.0}, {7, 1.0}});
  textio::TextFileTable files;
  QuietConsole console;
  files.OpenOutput(analysis::kReportChannel, "femkek.txt");
  EXPECT_EQ(Raised([&] { analysis::ReportMemberForces(model, s, files, console); }),
            common::ErrorNumber::ReadPastEnd);
  files.CloseAll();
  EXPECT_EQ(support::FileBytes(cwd.Path() / "femkek.txt"),
            support::FileBytes(fixture / "femkek.txt"));
}

TEST(ReportMemberForces, MissingWorkFileIsFileNotFound) {
  const support::ScratchDirectory cwd("member-forces");
  CopyWorkFiles(fs::path(SPFRAME_TEST_DATA) / "member_forces" / "no-such-case");
  const analysis::FrameModel model = ThreeMembers();
  const AugmentedSystem s = Solution(5, {});
  textio::TextFileTable files;
  QuietConsole console;
  files.OpenOutput(analysis::kReportChannel, "femkek.txt");
  EXPECT_EQ(Raised([&] { analysis::ReportMemberForces(model, s, files, console); }),
            common::ErrorNumber::FileNotFound);
}

}  // namespace
