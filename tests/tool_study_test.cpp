// The study: load cases solved in one go against runs of the analysis itself,
// member loads against beam theory and against a member split into many short
// ones, combinations against the combined loads, the statics of every result,
// and bad study files.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/channels.h"
#include "analysis/model/model_reader.h"
#include "analysis/reports/displacement_report.h"
#include "analysis/reports/member_forces.h"
#include "analysis/solve.h"
#include "analysis/system/assembly.h"
#include "analysis/system/solver.h"
#include "analysis/system/system_preparation.h"
#include "spframe_tool/model_source.h"
#include "spframe_tool/study_definition.h"
#include "spframe_tool/study_diagrams.h"
#include "spframe_tool/study_folder.h"
#include "spframe_tool/study_legacy.h"
#include "spframe_tool/study_output.h"
#include "spframe_tool/study_results.h"
#include "spframe_tool/study_solve.h"
#include "spframe_tool/tool_error.h"
#include "support/fake_consoles.h"
#include "support/file_bytes.h"
#include "support/phase_polls.h"
#include "support/scratch_directory.h"
#include "support/tool_runs.h"
#include "textio/text_file.h"

namespace tool {
namespace {

namespace fs = std::filesystem;

// A model file from its records, one per line, ASCII.
std::string Model(const std::vector<std::string>& nodes, const std::vector<std::string>& members,
                  const std::vector<std::string>& sections, const std::vector<std::string>& loads,
                  const std::vector<std::string>& supports) {
  std::string text = "SPF\r\n";
  text += "nodes," + std::to_string(nodes.size()) + "\r\nmembers," +
          std::to_string(members.size()) + "\r\nsections," + std::to_string(sections.size()) +
          "\r\nloads," + std::to_string(loads.size()) + "\r\nsupports," +
          std::to_string(supports.size()) + "\r\n";
  const auto block = [&](const char* heading, const std::vector<std::string>& lines) {
    text += std::string(heading) + "\r\n";
    for (std::size_t k = 0; k < lines.size(); ++k)
      text += std::to_string(k + 1) + "," + lines[k] + "\r\n";
  };
  block("node", nodes);
  block("member", members);
  block("section", sections);
  text += "load\r\n";
  for (const std::string& l : loads) text += l + "\r\n";
  text += "support\r\n";
  for (const std::string& s : supports) text += s + "\r\n";
  return text;
}

// A portal in the X-Z plane with a second bay and a released beam end: columns
// 4 m, beams 6 m; nodal loads in the model.
std::string Portal() {
  return Model({"0,0,0", "0,0,4", "6,0,4", "6,0,0", "12,0,4", "12,0,0"},
               {"1,2,0000,1,0", "2,3,0000,2,0", "4,3,0000,1,0", "3,5,0010,2,0", "6,5,0000,1,0"},
               {"118.4,20200,6750,80,2100,810", "72.38,11300,1600,40,2100,810"},
               {"2,2,0,-5,0,0,0", "3,0,0.3,-5,0,40,0"},
               {"1,1,1,1,1,1,1", "4,1,1,1,1,1,1", "6,1,1,1,1,1,1"});
}

analysis::FrameModel ModelOf(const std::string& text) { return ReadModelText(text, "model.spf"); }

StudyResults Solve(const std::string& study, const std::string& model) {
  return SolveStudy(ReadStudyText(study, "study.toml", ModelOf(model), "model.spf"));
}

const LoadState& State(const StudyResults& r, const std::string& name) {
  for (const LoadState& s : r.cases) {
    if (s.name == name) return s;
  }
  for (const LoadState& s : r.combinations) {
    if (s.name == name) return s;
  }
  ADD_FAILURE() << "no state " << name;
  return r.cases.front();
}

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// A run's results by the analysis' own phases, in the order the main procedure
// takes them: the solution as the report leaves it, and the member end forces.
struct PhaseRun {
  std::vector<Six> displacement;
  std::vector<std::array<Six, 2>> end_forces;
};

PhaseRun RunPhases(const std::string& model_text) {
  support::ScratchDirectory scratch("study-phases");
  std::ofstream("model.spf", std::ios::binary) << model_text;
  textio::TextFileTable files;
  support::QuietConsole console;
  files.OpenInput(analysis::kModelChannel, "model.spf");
  files.ReadText(analysis::kModelChannel);
  files.OpenOutput(analysis::kMemberStiffnessChannel, analysis::kMemberStiffnessFile);
  files.OpenOutput(analysis::kRotationChannel, analysis::kRotationFile);
  files.OpenOutput(analysis::kReportChannel, analysis::kReportFile);
  analysis::FrameModel model;
  analysis::ReadModel(files, model);
  analysis::StructureStiffness k;
  support::QuietPoll poll;
  analysis::AssembleStructure(model, k, files, poll);
  analysis::AugmentedSystem s;
  analysis::PrepareSystem(model, k, s, poll);
  analysis::TestSolvability(analysis::Solve(s, poll));
  analysis::ReportDisplacements(s, files, console);
  PhaseRun run;
  const int nodes = static_cast<int>(model.node_count);
  for (int v = 1; v <= nodes; ++v) {
    Six d{};
    for (int c = 0; c < 6; ++c) d[static_cast<std::size_t>(c)] = s.Solution(6 * (v - 1) + c + 1);
    run.displacement.push_back(d);
  }
  files.OpenInput(analysis::kMemberStiffnessChannel, analysis::kMemberStiffnessFile);
  files.OpenInput(analysis::kRotationChannel, analysis::kRotationFile);
  analysis::MemberEndForces forces;
  analysis::CreateEndForceTables(model.member_count, forces);
  analysis::MemberReadBack block;
  block.G.Create(12.0L, 12.0L);
  block.R.Create(12.0L, 12.0L);
  for (int m = 1; m <= static_cast<int>(model.member_count); ++m) {
    analysis::ReadMemberBlocks(files, block);
    analysis::ComputeMemberEndForces(block, s, static_cast<float>(m), forces);
    std::array<Six, 2> ends{};
    for (int end = 0; end < 2; ++end) {
      for (int c = 1; c <= 6; ++c) {
        ends[static_cast<std::size_t>(end)][static_cast<std::size_t>(c - 1)] =
            forces.MemberLocalEndForces(2 * (m - 1) + end + 1, c);
      }
    }
    run.end_forces.push_back(ends);
  }
  files.CloseAll();
  return run;
}

// The displacements of `s` have the bits of the run's.
void ExpectDisplacementBitsOfRun(const LoadState& s, const PhaseRun& run) {
  for (std::size_t v = 0; v < run.displacement.size(); ++v) {
    for (std::size_t c = 0; c < 6; ++c) {
      EXPECT_TRUE(SameBits(s.displacement[v][c], run.displacement[v][c])) << "node " << v + 1;
    }
  }
}

// Every displacement and member end force of `s` has the bits of the run's.
void ExpectBitsOfRun(const LoadState& s, const PhaseRun& run) {
  ExpectDisplacementBitsOfRun(s, run);
  for (std::size_t m = 0; m < run.end_forces.size(); ++m) {
    for (std::size_t e = 0; e < 2; ++e) {
      for (std::size_t c = 0; c < 6; ++c) {
        EXPECT_TRUE(SameBits(s.end_forces[m][e][c], run.end_forces[m][e][c])) << "member " << m + 1;
      }
    }
  }
}

// The model's own loads, and the same loads typed into the study beside other
// cases (one of them with member loads, one that fails): each case has the
// bits of a run of the analysis on a model holding its loads alone.
TEST(Study, NodalLoadCasesHaveTheBitsOfARun) {
  const std::string study = R"(
model = "model.spf"
[cases.N]
[[cases.N.nodal_loads]]
nodes = "2"
force = { x = 2, z = -5 }
[[cases.N.nodal_loads]]
nodes = 3
force = { y = 0.3, z = -5 }
moment = { y = 40 }
[cases.B]
[[cases.B.member_loads]]
members = "2"
uniform = { z = -1.5 }
[cases.X]
[[cases.X.nodal_loads]]
nodes = "3"
force = { x = 1e300 }
moment = { x = 1e30 }
)";
  const StudyResults r = Solve(study, Portal());
  const PhaseRun run = RunPhases(Portal());
  for (const char* name : {"model", "N"}) {
    SCOPED_TRACE(name);
    const LoadState& s = State(r, name);
    ASSERT_TRUE(s.solved) << s.failure;
    ExpectBitsOfRun(s, run);
  }
  // The case with member loads: its displacements are a run's of its
  // equivalent nodal loads, its end forces that run's plus the fixed-end forces.
  const analysis::FrameModel model = ModelOf(Portal());
  const StudyDefinition definition = ReadStudyText(study, "study.toml", model, "model.spf");
  std::string failure;
  const std::vector<double> loads = CaseNodalLoads(model, definition.cases[2], failure);
  ASSERT_EQ(failure, "");
  const PhaseRun equivalent = RunPhases(LegacyModelText(model, loads));
  const LoadState& b = State(r, "B");
  ASSERT_TRUE(b.solved);
  ExpectDisplacementBitsOfRun(b, equivalent);
  for (std::size_t c = 0; c < 6; ++c) {
    EXPECT_TRUE(SameBits(b.end_forces[0][0][c], equivalent.end_forces[0][0][c]));  // unloaded
  }
  EXPECT_NEAR(b.end_forces[1][0][2] - equivalent.end_forces[1][0][2], 1.5 * 6 / 2, 1e-12);
  // The overflowing case fails alone, with the run's reason.
  EXPECT_FALSE(State(r, "X").solved);
  EXPECT_NE(State(r, "X").failure.find("解けません"), std::string::npos) << State(r, "X").failure;
}

// A bar free to slide along its axis: the case that pushes it along has no
// solution, as a run of it alone ends; the case whose load the supports take
// is solved beside it; a moment on the bar's pinned end has nothing to resist it.
TEST(Study, ACaseThatARunCannotSolveFailsAlone) {
  const std::string model =
      Model({"0,0,0", "2,0,0"}, {"1,2,1111,1,0"}, {"100,4000,1000,500,2100,810"}, {"2,0,0,0,0,0,0"},
            {"1,0,1,1,1,1,1", "2,0,1,1,0,1,1"});
  const StudyResults r = Solve(R"(
model = "model.spf"
[cases.A]
[[cases.A.nodal_loads]]
nodes = "2"
force = { x = 1 }
[cases.B]
[[cases.B.nodal_loads]]
nodes = "2"
force = { z = -1 }
[cases.M]
[[cases.M.nodal_loads]]
nodes = "2"
moment = { x = 5 }
[combinations]
AB = { A = 1, B = 1 }
)",
                               model);
  EXPECT_FALSE(State(r, "A").solved);
  EXPECT_NE(State(r, "A").failure.find("解が存在しません"), std::string::npos);
  EXPECT_FALSE(State(r, "M").solved);
  EXPECT_NE(State(r, "M").failure.find("解が存在しません"), std::string::npos);
  const LoadState& b = State(r, "B");
  ASSERT_TRUE(b.solved) << b.failure;
  EXPECT_TRUE(b.free[1][0]);  // the slide along X is a free unknown
  EXPECT_NEAR(b.reactions[1].value[2], 1.0, 1e-12);
  EXPECT_FALSE(State(r, "AB").solved);
}

// A cantilever 3 m long, fixed at node 1, under a uniform load along -Z and a
// point load at mid-length along +Y: the tip deflections and rotations of
// beam theory (w L^4 / 8 E I, w L^3 / 6 E I, P a^2 (3 L - a) / 6 E I).
TEST(Study, CantileverMatchesBeamTheory) {
  const std::string model =
      Model({"0,0,0", "3,0,0"}, {"1,2,0000,1,0"}, {"100,4000,1000,500,2100,810"}, {"2,0,0,0,0,0,0"},
            {"1,1,1,1,1,1,1"});
  const StudyResults r = Solve(R"(
model = "model.spf"
[cases.W]
[[cases.W.member_loads]]
members = "1"
uniform = { z = -0.2 }
[cases.P]
[[cases.P.member_loads]]
members = "1"
axes = "member"
point = { at = 1.5, y = 0.4 }
)",
                               model);
  const double E = 2100, Iy = 4000, Iz = 1000, L = 300;  // cm
  const double w = 0.2 / 100;                            // t/cm
  const LoadState& W = State(r, "W");
  ASSERT_TRUE(W.solved);
  EXPECT_NEAR(W.displacement[1][2], -w * std::pow(L, 4) / (8 * E * Iy), 1e-6);
  EXPECT_NEAR(W.displacement[1][4], w * std::pow(L, 3) / (6 * E * Iy), 1e-8);
  EXPECT_NEAR(W.end_forces[0][0][2], 0.6, 1e-6);   // Qz at the support
  EXPECT_NEAR(W.end_forces[0][0][4], -0.9, 1e-6);  // My = -w L^2 / 2 (t m)
  const LoadState& P = State(r, "P");
  ASSERT_TRUE(P.solved);
  const double a = 150, p = 0.4;
  EXPECT_NEAR(P.displacement[1][1], p * a * a * (3 * L - a) / (6 * E * Iz), 1e-6);
  EXPECT_NEAR(P.end_forces[0][0][5], -0.6, 1e-6);  // Mz = -P a
}

// One beam of a portal under a uniform load against the same portal with the
// beam split into 48 short members carrying w L / 48 at their nodes: the
// frame's joints move alike, closer the more pieces.
TEST(Study, SplitMemberConvergesToTheMemberLoad) {
  const double w = 1.5;
  const int pieces = 48;
  std::vector<std::string> nodes = {"0,0,0", "0,0,4", "6,0,4", "6,0,0"};
  std::vector<std::string> members = {"1,2,0000,1,0", "4,3,0000,1,0"};
  std::vector<std::string> loads;
  int previous = 2;
  for (int k = 1; k < pieces; ++k) {
    nodes.push_back(std::to_string(6.0 * k / pieces) + ",0,4");
    const int node = static_cast<int>(nodes.size());
    members.push_back(std::to_string(previous) + "," + std::to_string(node) + ",0000,2,0");
    loads.push_back(std::to_string(node) + ",0,0," + std::to_string(-w * 6 / pieces) + ",0,0,0");
    previous = node;
  }
  members.push_back(std::to_string(previous) + ",3,0000,2,0");
  loads.push_back("2,0.5,0," + std::to_string(-w * 6 / pieces / 2) + ",0,0,0");
  loads.push_back("3,0,0," + std::to_string(-w * 6 / pieces / 2) + ",0,0,0");
  const std::vector<std::string> sections = {"118.4,20200,6750,80,2100,810",
                                             "72.38,11300,1600,40,2100,810"};
  const std::vector<std::string> supports = {"1,1,1,1,1,1,1", "4,1,1,1,1,1,1"};
  const StudyResults split =
      Solve("model = \"model.spf\"\n", Model(nodes, members, sections, loads, supports));
  const StudyResults whole = Solve(
      R"(
model = "model.spf"
[cases.W]
[[cases.W.nodal_loads]]
nodes = "2"
force = { x = 0.5 }
[[cases.W.member_loads]]
members = "3"
uniform = { z = -1.5 }
)",
      Model({"0,0,0", "0,0,4", "6,0,4", "6,0,0"}, {"1,2,0000,1,0", "4,3,0000,1,0", "2,3,0000,2,0"},
            sections, {"2,0,0,0,0,0,0"}, supports));
  const LoadState& a = State(split, "model");
  const LoadState& b = State(whole, "W");
  ASSERT_TRUE(a.solved && b.solved);
  for (std::size_t v : {1u, 2u}) {
    for (std::size_t c : {0u, 2u, 4u}) {
      EXPECT_NEAR(a.displacement[v][c], b.displacement[v][c],
                  2e-3 * std::fabs(b.displacement[v][c]) + 1e-9)
          << "node " << v + 1 << ", direction " << c;
    }
  }
  // The column tops carry the same forces.
  for (std::size_t c = 0; c < 6; ++c) {
    EXPECT_NEAR(a.end_forces[0][1][c], b.end_forces[0][1][c],
                2e-3 * std::fabs(b.end_forces[0][1][c]) + 1e-6);
  }
}

// The diagrams of state `name` in the folder `name`, where ReadDiagrams reads
// them.
void WriteDiagramsFolder(const StudyDefinition& study, const StudyResults& r,
                         const std::string& name) {
  WriteDiagramsCsv(study, r.cases, State(r, name), name + ".csv");
  fs::create_directory(name);
  fs::rename(name + ".csv", name + "/diagrams.csv");
}

// A propped beam 6 m long along x, fixed at node 1 and pinned at node 2, under
// a uniform load W of 2 t/m and a point load P of 3 t at 2.5 m, both down;
// `more` adds to the study.
StudyDefinition ProppedBeamStudy(const std::string& more) {
  const std::string model =
      Model({"0,0,0", "6,0,0"}, {"1,2,0000,1,0"}, {"100,4000,1000,500,2100,810"}, {"2,0,0,0,0,0,0"},
            {"1,1,1,1,1,1,1", "2,1,1,1,1,0,0"});
  const std::string text = R"(
model = "model.spf"
[cases.W]
[[cases.W.member_loads]]
members = "1"
uniform = { z = -2 }
[cases.P]
[[cases.P.member_loads]]
members = "1"
point = { at = 2.5, z = -3 }
)";
  return ReadStudyText(text + more, "study.toml", ModelOf(model), "model.spf");
}

// The diagram of a propped beam (fixed at node 1, pinned at node 2) under a
// uniform load: the largest sagging moment 9 w L^2 / 128 at 5 L / 8, between
// the regular stations, and the shear's jump at a point load.
TEST(Study, DiagramsHoldTheExtremesAndBothSidesOfAPointLoad) {
  const StudyDefinition study = ProppedBeamStudy("");
  const StudyResults r = SolveStudy(study);
  support::ScratchDirectory scratch("study-diagrams");
  WriteDiagramsFolder(study, r, "W");
  const double w = 2, L = 6;
  double largest = 0, at = -1;
  for (const DiagramPoint& p : ReadDiagrams("W")) {
    if (p.x > 0.3 * L && std::fabs(p.value[4]) > largest) {
      largest = std::fabs(p.value[4]);
      at = p.x;
    }
  }
  EXPECT_NEAR(largest, 9 * w * L * L / 128, 1e-6);
  EXPECT_NEAR(at, 5 * L / 8, 1e-6);
  WriteDiagramsFolder(study, r, "P");
  std::vector<double> shear_at_load;
  for (const DiagramPoint& p : ReadDiagrams("P")) {
    if (p.x == 2.5) shear_at_load.push_back(p.value[2]);
  }
  ASSERT_EQ(shear_at_load.size(), 2u);
  EXPECT_NEAR(shear_at_load[0] - shear_at_load[1], -3, 1e-9);
}

// One row of an envelope's diagram table: x, My, and the combination giving My.
struct EnvelopeRow {
  double x = 0, my = 0;
  std::string by;
};

std::vector<EnvelopeRow> EnvelopeMy(const fs::path& table) {
  std::ifstream file(table);
  std::string line;
  std::getline(file, line);
  std::vector<EnvelopeRow> rows;
  while (std::getline(file, line)) {
    std::vector<std::string> cells;
    std::stringstream text(line);
    for (std::string cell; std::getline(text, cell, ',');) cells.push_back(cell);
    std::vector<std::string> by;
    std::stringstream names(cells.at(8));
    for (std::string name; std::getline(names, name, ';');) by.push_back(name);
    rows.push_back({std::stod(cells[1]), std::stod(cells[6]), by.at(4)});
  }
  return rows;
}

// The envelope of the propped beam's diagrams over the uniform load alone, with
// the point load beside it, and reversed at half its size: beam theory's
// moments at the fixed end (w L^2 / 8, P a b (L + b) / 2 L^2) and at 5 L / 8,
// the extreme of the uniform load (9 w L^2 / 128), each bound with the
// combination that gives it; and the largest sagging moment of the whole
// envelope where only the second combination has it, R^2 / 2 w from the
// support at R = 3 w L / 8 + P a^2 (3 L - a) / 2 L^3.
TEST(Study, EnvelopeDiagramsHoldEveryCombinationsExtremes) {
  const StudyDefinition study = ProppedBeamStudy(R"(
[combinations]
C1 = { W = 1 }
C2 = { W = 1, P = 1 }
C3 = { W = -0.5 }
[envelopes]
E = ["C1", "C2", "C3"]
)");
  support::ScratchDirectory scratch("study-envelope-diagrams");
  WriteStudyFolder(study, SolveStudy(study), "out", false);
  const std::vector<EnvelopeRow> max = EnvelopeMy("out/E/diagrams_max.csv");
  const std::vector<EnvelopeRow> min = EnvelopeMy("out/E/diagrams_min.csv");
  ASSERT_EQ(max.size(), min.size());
  ASSERT_FALSE(max.empty());
  const double w = 2, P = 3, L = 6, a = 2.5, b = L - a;
  // Hogging at the fixed end; its sign in the tables is that of C1's there.
  const double hog = max[0].by == "C2" ? 1.0 : -1.0;
  const auto row = [](const std::vector<EnvelopeRow>& rows, double x) {
    for (const EnvelopeRow& r : rows) {
      if (std::fabs(r.x - x) < 1e-6) return r;
    }
    ADD_FAILURE() << "no row at x = " << x;
    return EnvelopeRow{};
  };
  const auto& hogging = hog > 0 ? max : min;
  const auto& sagging = hog > 0 ? min : max;
  EXPECT_NEAR(row(hogging, 0).my, hog * (w * L * L / 8 + P * a * b * (L + b) / (2 * L * L)), 1e-6);
  EXPECT_EQ(row(hogging, 0).by, "C2");
  EXPECT_NEAR(row(sagging, 0).my, -hog * 0.5 * w * L * L / 8, 1e-6);
  EXPECT_EQ(row(sagging, 0).by, "C3");
  const double r_point = P * a * a * (3 * L - a) / (2 * L * L * L);
  EXPECT_NEAR(row(hogging, 5 * L / 8).my, hog * 0.5 * 9 * w * L * L / 128, 1e-6);
  EXPECT_EQ(row(hogging, 5 * L / 8).by, "C3");
  EXPECT_NEAR(row(sagging, 5 * L / 8).my, -hog * (9 * w * L * L / 128 + r_point * 3 * L / 8), 1e-6);
  const double r = 3 * w * L / 8 + r_point;
  double largest = 0, at = -1;
  for (const EnvelopeRow& e : sagging) {
    if (-hog * e.my > largest) {
      largest = -hog * e.my;
      at = e.x;
    }
  }
  EXPECT_NEAR(largest, r * r / (2 * w), 1e-6);
  EXPECT_NEAR(at, L - r / w, 1e-6);
  EXPECT_EQ(row(sagging, at).by, "C2");
  // The report names it among the member's extremes along its length.
  const std::string report = support::FileBytes("out/report.txt");
  const std::size_t along = report.find("Internal forces along the members");
  ASSERT_NE(along, std::string::npos);
  char expected[64];
  std::snprintf(expected, sizeof expected, "%.4f at %7.3f (C2)", -hog * r * r / (2 * w), L - r / w);
  const std::size_t line = report.find("    My ", along);
  EXPECT_NE(report.substr(line, report.find('\n', line) - line).find(expected), std::string::npos)
      << expected;
}

// A combination equals a case holding the combined loads; every case and
// combination of the worked example is in equilibrium.
TEST(Study, CombinationIsTheRunOfTheCombinedLoads) {
  const std::string study = R"(
model = "model.spf"
model_loads = false
[cases.D]
self_weight = { unit_weight = 7.85 }
[[cases.D.member_loads]]
members = "2,4"
uniform = { z = -1.0 }
[cases.L]
[[cases.L.member_loads]]
members = "2"
point = { at = 2, z = -3 }
[[cases.L.nodal_loads]]
nodes = "5"
force = { x = 0.7 }
[cases.DL]
self_weight = { unit_weight = 9.42 }
[[cases.DL.member_loads]]
members = "2,4"
uniform = { z = -1.2 }
[[cases.DL.member_loads]]
members = "2"
point = { at = 2, z = -4.8 }
[[cases.DL.nodal_loads]]
nodes = "5"
force = { x = 1.12 }
[combinations]
C = { D = 1.2, L = 1.6 }
[envelopes]
E = ["C"]
)";
  const StudyResults r = Solve(study, Portal());
  const LoadState& c = State(r, "C");
  const LoadState& dl = State(r, "DL");
  ASSERT_TRUE(c.solved && dl.solved);
  for (std::size_t v = 0; v < c.displacement.size(); ++v) {
    for (std::size_t k = 0; k < 6; ++k) {
      EXPECT_NEAR(c.displacement[v][k], dl.displacement[v][k],
                  1e-6 * std::fabs(dl.displacement[v][k]) + 1e-12);
    }
  }
  for (std::size_t m = 0; m < c.end_forces.size(); ++m) {
    for (std::size_t e = 0; e < 2; ++e) {
      for (std::size_t k = 0; k < 6; ++k) {
        EXPECT_NEAR(c.end_forces[m][e][k], dl.end_forces[m][e][k], 1e-5);
      }
    }
  }
  for (const auto* list : {&r.cases, &r.combinations}) {
    for (const LoadState& s : *list) {
      ASSERT_TRUE(s.solved) << s.name;
      EXPECT_LT(s.equilibrium.relative_force, 1e-6) << s.name;
      EXPECT_LT(s.equilibrium.relative_moment, 1e-6) << s.name;
    }
  }
  // A one-combination envelope is that combination.
  ASSERT_EQ(r.envelopes.size(), 1u);
  EXPECT_EQ(r.envelopes[0].end_force_max[1][0], c.end_forces[1][0]);
  EXPECT_EQ(r.envelopes[0].end_force_max_by[1][0][4], "C");
}

// The worked example through the command: its folder, tables and JSON, read
// back by the reader; the legacy files of each case are those of the program
// run on the case's model file.
TEST(Study, ExampleFolderAndLegacyFiles) {
  support::ScratchDirectory scratch("study-example");
  const fs::path here = fs::current_path();
  for (const char* name : {"two-storey.spf", "two-storey.toml"}) {
    fs::copy_file(fs::path(SPFRAME_SOURCE_DIR) / "examples" / name, here / name);
  }
  const support::ToolRun run =
      support::RunTool(SPFRAME_TOOL_BINARY, {"study", "--legacy", "two-storey.toml"}, here);
  ASSERT_EQ(run.status, 0) << run.err;
  for (const char* state : {"D", "L", "W", "ULS1", "ULS2", "ULS3"}) {
    for (const char* table :
         {"displacements.csv", "member_end_forces.csv", "reactions.csv", "diagrams.csv"}) {
      EXPECT_TRUE(fs::exists(here / "two-storey" / state / table)) << state << "/" << table;
    }
  }
  EXPECT_TRUE(fs::exists(here / "two-storey/ULS/member_end_forces_max.csv"));
  const StudyResults back = ReadStudyResults((here / "two-storey").string());
  ASSERT_EQ(back.cases.size(), 3u);
  ASSERT_EQ(back.combinations.size(), 3u);
  const StudyResults direct = SolveStudy(ReadStudy("two-storey.toml"));
  EXPECT_EQ(back.combinations[1].end_forces, direct.combinations[1].end_forces);
  EXPECT_EQ(back.cases[0].displacement, direct.cases[0].displacement);
  EXPECT_EQ(back.envelopes[0].end_force_min_by, direct.envelopes[0].end_force_min_by);
  EXPECT_FALSE(ReadDiagrams((here / "two-storey/L").string()).empty());
  for (const char* name : {"D", "L", "W"}) {
    SCOPED_TRACE(name);
    const fs::path legacy = here / "two-storey" / name / "legacy";
    const fs::path again = here / (std::string("again-") + name);
    fs::create_directory(again);
    fs::copy_file(legacy / (std::string(name) + ".spf"), again / "model.spf");
    support::RunAnalysis(again, "model.spf", SPFRAME_BINARY);
    for (const char* file : {"fem.txt", "femprt.txt", "femrot.txt", "femkek.txt"}) {
      const std::string bytes = support::FileBytes(legacy / file);
      EXPECT_GT(bytes.size(), 1u) << file;
      EXPECT_EQ(bytes, support::FileBytes(again / file)) << file;
    }
  }
  // A second run without --force leaves the folder as it is.
  const support::ToolRun second =
      support::RunTool(SPFRAME_TOOL_BINARY, {"study", "two-storey.toml"}, here);
  EXPECT_EQ(second.status, 2);
  EXPECT_NE(second.err.find("--force"), std::string::npos);
  EXPECT_TRUE(fs::exists(here / "two-storey/D/legacy"));
}

// Every file of a folder by its path inside it, with its bytes.
std::map<std::string, std::string> FolderBytes(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) {
      files[fs::relative(entry.path(), folder).string()] = support::FileBytes(entry.path());
    }
  }
  return files;
}

// The folders hidden beside `folder` while it is written or replaced.
std::vector<std::string> HiddenBeside(const fs::path& folder) {
  std::vector<std::string> hidden;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder.parent_path())) {
    if (entry.path().filename().string().rfind("." + folder.filename().string(), 0) == 0) {
      hidden.push_back(entry.path().filename().string());
    }
  }
  return hidden;
}

// The worked example solved and written on one thread and on several: every
// file has the same bytes. Writing over the folder replaces it whole, and a
// write that fails part way leaves the old folder as it was.
TEST(Study, ThreadsChangeNoByteAndAFailedReplaceKeepsTheOldFolder) {
  support::ScratchDirectory scratch("study-threads");
  const fs::path here = fs::current_path();
  for (const char* name : {"two-storey.spf", "two-storey.toml"}) {
    fs::copy_file(fs::path(SPFRAME_SOURCE_DIR) / "examples" / name, here / name);
  }
  const StudyDefinition study = ReadStudy("two-storey.toml");
  std::map<std::string, std::string> first;
  for (const int threads : {1, 3, 8}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    StudyOptions options;
    options.threads = threads;
    WriteStudyFolder(study, SolveStudy(study, options), "out", true, threads);
    const std::map<std::string, std::string> files = FolderBytes(here / "out");
    if (threads == 1) {
      first = files;
      EXPECT_GT(files.size(), 30u);
    } else {
      EXPECT_EQ(files, first);
    }
    EXPECT_TRUE(HiddenBeside(here / "out").empty());
  }
  fs::create_directory(here / "out" / "mine");
  StudyResults broken = SolveStudy(study);
  broken.combinations.back().name = "no-such-folder/ULS3";
  EXPECT_THROW(WriteStudyFolder(study, broken, "out", true), InputError);
  EXPECT_TRUE(fs::exists(here / "out" / "mine"));
  fs::remove(here / "out" / "mine");
  EXPECT_EQ(FolderBytes(here / "out"), first);
  EXPECT_TRUE(HiddenBeside(here / "out").empty());
}

// Bad study files, and a model that the run refuses: a message with the file,
// the line and the key, exit status 2, and nothing written.
TEST(Study, BadInputIsNamedAndWritesNothing) {
  const struct {
    std::string name, study, message;
    std::string model = Portal();
  } cases[] = {
      {"missing model", "model = \"nothing.spf\"\n", "study.toml:1: model: no such model file"},
      {"unknown case", "model = \"model.spf\"\n[combinations]\nC = { Q = 1.0 }\n",
       "study.toml:3: combinations.C.Q: no load case of that name"},
      {"missing member",
       "model = \"model.spf\"\n[cases.A]\n[[cases.A.member_loads]]\nmembers = \"4-9\"\nuniform = { "
       "z = -1 }\n",
       "study.toml:4: cases.A.member_loads[0].members: member 6 does not exist (the model has 5)"},
      {"missing node",
       "model = \"model.spf\"\n[cases.A]\n[[cases.A.nodal_loads]]\nnodes = [2, 7]\nforce = { x = 1 "
       "}\n",
       "study.toml:4: cases.A.nodal_loads[0].nodes: node 7 does not exist"},
      {"beyond the member",
       "model = \"model.spf\"\n[cases.A]\n[[cases.A.member_loads]]\nmembers = \"2\"\npoint = { at "
       "= 6.5, z = -1 }\n",
       "cases.A.member_loads[0].point.at: position 6.5"},
      {"missing section",
       "model = \"model.spf\"\n[cases.A]\nself_weight = { unit_weight = 7.85, sections = \"3\" }\n",
       "study.toml:3: cases.A.self_weight.sections: section 3 does not exist"},
      {"combination of no case",
       "model = \"model.spf\"\n[combinations]\nC = { title = \"nothing\" }\n",
       "study.toml:3: combinations.C: the combination names no load case"},
      {"unknown key",
       "model = \"model.spf\"\n[cases.A]\n[[cases.A.member_loads]]\nmember = \"2\"\n",
       "study.toml:4: cases.A.member_loads[0].member: unknown key"},
      {"not TOML", "model = \"model.spf\"\n[cases.A\n", "study.toml:2:"},
      {"unknown envelope member", "model = \"model.spf\"\n[envelopes]\nE = [\"C\"]\n",
       "study.toml:3: envelopes.E: no combination named \"C\""},
      {"a model that the run refuses: a member whose ends meet", "model = \"model.spf\"\n",
       "解けません",
       Model({"0,0,0", "0,0,0"}, {"1,2,0000,1,0"}, {"100,4000,1000,500,2100,810"},
             {"2,0,0,-1,0,0,0"}, {"1,1,1,1,1,1,1"})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    support::ScratchDirectory scratch("study-bad");
    std::ofstream("model.spf", std::ios::binary) << c.model;
    std::ofstream("study.toml", std::ios::binary) << c.study;
    const support::ToolRun run =
        support::RunTool(SPFRAME_TOOL_BINARY, {"study", "study.toml"}, fs::current_path());
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(support::FolderNames(fs::current_path()),
              (std::set<std::string>{"model.spf", "study.toml"}));
  }
}

}  // namespace
}  // namespace tool
