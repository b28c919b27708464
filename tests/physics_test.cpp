// The program's phases against the physics: the solved displacements agree with
// an independent dense LU solution of the same supported system, and at every
// free degree of freedom the member end forces balance the applied load.

#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "analysis/channels.h"
#include "analysis/dump/structure_dump.h"
#include "analysis/model/frame_model.h"
#include "analysis/model/model_reader.h"
#include "analysis/reports/displacement_report.h"
#include "analysis/reports/member_forces.h"
#include "analysis/solve.h"
#include "analysis/system/assembly.h"
#include "analysis/system/solver.h"
#include "analysis/system/system_preparation.h"
#include "support/fake_consoles.h"
#include "support/phase_polls.h"
#include "support/scratch_directory.h"

namespace {

namespace fs = std::filesystem;
using analysis::AugmentedSystem;

// A fresh working directory holding a copy of the model.
struct ModelDirectory {
  explicit ModelDirectory(const fs::path& model) { fs::copy_file(model, "model.spf"); }
  support::ScratchDirectory scratch{"physics"};
};

// One analysis through the program's phases, keeping what the checks need.
struct Analysis {
  analysis::FrameModel model;
  float n = 0;
  int size = 0;
  Eigen::MatrixXd stiffness;  // the supported system as handed to the solver
  Eigen::VectorXd loads;
  AugmentedSystem s;
  analysis::Ranks ranks;
};

void RunPhases(Analysis& a) {
  textio::TextFileTable files;
  support::QuietConsole console;
  support::QuietPoll poll;
  files.OpenInput(analysis::kModelChannel, "model.spf");
  ASSERT_EQ(files.ReadText(analysis::kModelChannel), "SPF");
  files.OpenOutput(analysis::kStiffnessDumpChannel, "fem.txt");
  files.OpenOutput(analysis::kMemberStiffnessChannel, "femprt.txt");
  files.OpenOutput(analysis::kRotationChannel, "femrot.txt");
  files.OpenOutput(analysis::kReportChannel, "femkek.txt");
  analysis::ReadModel(files, a.model);
  a.n = analysis::UnknownCount(a.model);
  a.size = static_cast<int>(a.n);
  {
    analysis::StructureStiffness k;
    analysis::AssembleStructure(a.model, k, files, poll);
    analysis::DumpStiffness(k, files, poll);
    analysis::PrepareSystem(a.model, k, a.s, poll);
  }
  a.stiffness.resize(a.size, a.size);
  a.loads.resize(a.size);
  for (int e = 1; e <= a.size; ++e) {
    for (int u = 1; u <= a.size; ++u) a.stiffness(e - 1, u - 1) = a.s(u, e);
    a.loads(e - 1) = a.s(a.size + 1, e);
  }
  a.ranks = analysis::Solve(a.s, poll);
  analysis::TestSolvability(a.ranks);
  analysis::ReportDisplacements(a.s, files, console);
  analysis::ReportMemberForces(a.model, a.s, files, console);
  files.CloseAll();
}

// Sum of the end forces in structure axes at every degree of freedom, and the
// sum of the magnitudes of the terms G(I, J) u(dof(I)) that formed them.
struct NodeSums {
  std::vector<double> force;
  std::vector<double> scale;
};

NodeSums SumEndForces(const Analysis& a) {
  NodeSums sums{std::vector<double>(static_cast<size_t>(a.size) + 1),
                std::vector<double>(static_cast<size_t>(a.size) + 1)};
  textio::TextFileTable files;
  files.OpenInput(analysis::kMemberStiffnessChannel, "femprt.txt");
  files.OpenInput(analysis::kRotationChannel, "femrot.txt");
  analysis::MemberReadBack block;
  block.G.Create(12, 12);
  block.R.Create(12, 12);
  analysis::MemberEndForces forces;
  analysis::CreateEndForceTables(a.model.member_count, forces);
  const int members = static_cast<int>(a.model.member_count);
  for (int m = 1; m <= members; ++m) {
    analysis::ReadMemberBlocks(files, block);
    analysis::ComputeMemberEndForces(block, a.s, static_cast<float>(m), forces);
    for (int j = 1; j <= 12; ++j) {
      const int end = j <= 6 ? 1 : 2;
      const int comp = (j - 1) % 6 + 1;
      const float node = end == 1 ? block.ni : block.nj;
      const int dof = 6 * (static_cast<int>(node) - 1) + comp;
      // Moments come in t m; the loads are in t cm.
      const double unit = comp >= 4 ? 100.0 : 1.0;
      sums.force[static_cast<size_t>(dof)] +=
          forces.MemberGlobalEndForces(2 * (m - 1) + end, comp) * unit;
      for (int i = 1; i <= 12; ++i) {
        const int node_i = static_cast<int>(i <= 6 ? block.ni : block.nj);
        const int dof_i = 6 * (node_i - 1) + (i - 1) % 6 + 1;
        sums.scale[static_cast<size_t>(dof)] +=
            std::fabs(block.G(i, j)) * (std::fabs(a.s(a.size + 1, dof_i)) + 1e-10);
      }
    }
  }
  return sums;
}

class Physics : public ::testing::TestWithParam<const char*> {};

TEST_P(Physics, DisplacementsMatchADenseLuSolution) {
  const ModelDirectory cwd(fs::path(SPFRAME_TEST_DATA) / GetParam() / "model.spf");
  Analysis a;
  ASSERT_NO_FATAL_FAILURE(RunPhases(a));
  ASSERT_EQ(a.ranks.rank, a.size) << "the model must be non-singular";
  // RunPhases() has already cleared values below 1e-10; compare with the same clearing.
  Eigen::VectorXd expected = a.stiffness.partialPivLu().solve(a.loads);
  for (int d = 0; d < a.size; ++d) {
    if (std::fabs(expected(d)) < 1.000000013351432e-10) expected(d) = 0.0;
  }
  const double reference = expected.cwiseAbs().maxCoeff();
  ASSERT_GT(reference, 0.0);
  for (int d = 1; d <= a.size; ++d) {
    SCOPED_TRACE("degree of freedom " + std::to_string(d));
    EXPECT_NEAR(a.s(a.size + 1, d), expected(d - 1), 1e-9 * reference);
  }
}

TEST_P(Physics, EndForcesBalanceTheLoadsAtFreeDegreesOfFreedom) {
  const ModelDirectory cwd(fs::path(SPFRAME_TEST_DATA) / GetParam() / "model.spf");
  Analysis a;
  ASSERT_NO_FATAL_FAILURE(RunPhases(a));
  const NodeSums sums = SumEndForces(a);
  int checked = 0;
  const int nodes = static_cast<int>(a.model.node_count);
  for (int v = 1; v <= nodes; ++v) {
    for (int k = 1; k <= 6; ++k) {
      const int dof = 6 * (v - 1) + k;
      if (a.model.restraint[static_cast<size_t>(k - 1)](v) != 0.0f) continue;
      if (sums.scale[static_cast<size_t>(dof)] == 0.0) continue;  // no member there
      SCOPED_TRACE("node " + std::to_string(v) + " component " + std::to_string(k));
      const double load = static_cast<double>(a.model.load[static_cast<size_t>(k - 1)](v));
      // Each sum was rounded to single precision after every one of 12 terms.
      const double tolerance = 1e-6 * sums.scale[static_cast<size_t>(dof)] + 1e-9;
      EXPECT_NEAR(sums.force[static_cast<size_t>(dof)], load, tolerance);
      ++checked;
    }
  }
  EXPECT_GT(checked, 0);
}

INSTANTIATE_TEST_SUITE_P(Models, Physics,
                         ::testing::Values("conformance/tiny-portal", "conformance/syntax-one-line",
                                           "conformance/tiny-cantilever-x",
                                           "conformance/loads-restrained-dir",
                                           "conformance/tiny-cantilever-angle30",
                                           "conformance/release-all-codes", "physics/space-frame"),
                         [](const auto& param_info) {
                           std::string name = fs::path(param_info.param).filename().string();
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

}  // namespace
