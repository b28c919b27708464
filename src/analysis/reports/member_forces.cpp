#include "analysis/reports/member_forces.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "analysis/channels.h"
#include "analysis/texts.h"
#include "common/arithmetic.h"
#include "common/error_number.h"
#include "textio/number_text.h"

namespace analysis {

namespace {

// The single-precision value nearest to 1e-8, compared as a double.
const double kTinyForce = static_cast<double>(1e-8f);

// Member DOF k = 1..12: end 1 (i) for k <= 6, end 2 (j) after; component 1..6.
std::int32_t EndOf(std::int32_t k) { return k <= 6 ? 1 : 2; }
std::int32_t ComponentOf(std::int32_t k) { return (k - 1) % 6 + 1; }

// The table row of end `end` of member m: 2(m - 1) + end.
std::int32_t RowOf(float m, std::int32_t end) {
  return common::RoundToInt32(2.0L * (static_cast<long double>(m) - 1.0L) + end);
}

// dof(k) = 6 (node(k) - 1) + comp(k) from the single node number: member DOF 7
// of a member ending at node 3 is DofIndex 13.
std::int32_t DofOf(const MemberReadBack& block, std::int32_t k) {
  return DofIndex(k <= 6 ? block.ni : block.nj, ComponentOf(k));
}

// s = sum over I of G(I, J) u(dof(I)), s single and rounded after every term;
// the moments (J = 4..6, 10..12) are divided by 100 to give t m.
template <class Solution>
void StructureAxisForces(const MemberReadBack& block, const Solution& solution, float m,
                         MemberEndForces& forces) {
  double u[13] = {};
  for (std::int32_t k = 1; k <= 12; ++k) u[k] = solution(DofOf(block, k));
  for (std::int32_t j = 1; j <= 12; ++j) {
    float sum = 0.0f;
    for (std::int32_t i = 1; i <= 12; ++i) {
      sum = common::StoreSingle(static_cast<long double>(sum) +
                                static_cast<long double>(block.G(i, j)) *
                                    static_cast<long double>(u[i]));
    }
    const long double divisor = ComponentOf(j) >= 4 ? 100.0L : 1.0L;
    forces.MemberGlobalEndForces(RowOf(m, EndOf(j)), ComponentOf(j)) =
        common::StoreDouble(common::Divide(static_cast<long double>(sum), divisor));
  }
}

// Local(row, comp(J)) = sum over I of Global(row, comp(I)) R(I, J), in double after
// every term, both taken at J's end; a magnitude below 1e-8 (as a float) is 0.
void MemberAxisForces(const MemberReadBack& block, float m, MemberEndForces& forces) {
  for (std::int32_t j = 1; j <= 12; ++j) {
    const std::int32_t row = RowOf(m, EndOf(j));
    double& cell = forces.MemberLocalEndForces(row, ComponentOf(j));
    cell = 0.0;
    for (std::int32_t i = 1; i <= 12; ++i) {
      cell = common::StoreDouble(
          static_cast<long double>(cell) +
          static_cast<long double>(forces.MemberGlobalEndForces(row, ComponentOf(i))) *
              static_cast<long double>(block.R(i, j)));
    }
    if (std::fabs(cell) < kTinyForce) cell = 0.0;
  }
}

// The pattern of force line c: its label, then the report's value field.
textio::NumberPattern ForceLine(std::size_t c) {
  return textio::NumberPattern(std::string(kEndForceLabels[c]) + kReportValueField);
}

// The six force lines of one end: N, Qy, Qz, Mt, My, Mz in member axes.
void WriteEnd(textio::TextFileTable& files, const MemberEndForces& forces, std::int32_t row) {
  static const textio::NumberPattern kLines[6] = {ForceLine(0), ForceLine(1), ForceLine(2),
                                                  ForceLine(3), ForceLine(4), ForceLine(5)};
  for (std::int32_t col = 1; col <= 6; ++col) {
    files.WritePattern(kReportChannel, kLines[col - 1], forces.MemberLocalEndForces(row, col),
                       true);
  }
}

// "部材№ 3 ", the end-i node, its six lines, the end-j node, its six lines.
void WriteForceBlock(const FrameModel& model, const MemberEndForces& forces, float m,
                     textio::TextFileTable& files) {
  files.WriteText(kReportChannel, kMemberLabel, false);
  files.WriteNumber(kReportChannel, m, true);
  files.WriteNumber(kReportChannel, model.member.first_node.At(static_cast<long double>(m)), true);
  WriteEnd(files, forces, RowOf(m, 1));
  files.WriteNumber(kReportChannel, model.member.second_node.At(static_cast<long double>(m)), true);
  WriteEnd(files, forces, RowOf(m, 2));
}

}  // namespace

void ReadMemberBlocks(textio::TextFileTable& files, MemberReadBack& block) {
  block.ni = files.ReadSingle(kMemberStiffnessChannel);
  block.nj = files.ReadSingle(kMemberStiffnessChannel);
  files.ReadSingle(kRotationChannel);
  files.ReadSingle(kRotationChannel);
  for (std::int32_t c = 1; c <= 12; ++c) {
    for (std::int32_t r = 1; r <= 12; ++r) {
      block.G(r, c) = files.ReadDouble(kMemberStiffnessChannel);
      block.R(r, c) = files.ReadDouble(kRotationChannel);
    }
  }
}

void CreateEndForceTables(float member_count, MemberEndForces& forces) {
  const long double rows = 2.0L * static_cast<long double>(member_count);
  forces.MemberGlobalEndForces.Create(rows, 6.0L);
  forces.MemberLocalEndForces.Create(rows, 6.0L);
}

void ComputeMemberEndForces(const MemberReadBack& block, const AugmentedSystem& s, float m,
                            MemberEndForces& forces) {
  StructureAxisForces(
      block, [&s](std::int32_t d) { return s.Solution(d); }, m, forces);
  MemberAxisForces(block, m, forces);
}

void ComputeMemberEndForces(const MemberReadBack& block, const std::vector<double>& u, float m,
                            MemberEndForces& forces) {
  const auto solution = [&u](std::int32_t d) {
    if (d < 0 || static_cast<std::size_t>(d) >= u.size()) {
      common::Raise(common::ErrorNumber::SubscriptOutOfRange);
    }
    return u[static_cast<std::size_t>(d)];
  };
  StructureAxisForces(block, solution, m, forces);
  MemberAxisForces(block, m, forces);
}

EquilibriumTally ReportMemberForces(const FrameModel& model, const AugmentedSystem& s,
                                    textio::TextFileTable& files, console::ConsoleWindow& console) {
  EquilibriumTally tally;
  MemberEndForces forces;
  MemberReadBack block;
  CreateEndForceTables(model.member_count, forces);
  block.G.Create(12.0L, 12.0L);
  block.R.Create(12.0L, 12.0L);
  files.OpenInput(kMemberStiffnessChannel, kMemberStiffnessFile);
  files.OpenInput(kRotationChannel, kRotationFile);
  files.WriteText(kReportChannel, kMemberForcesHeading, true);
  ForEachRecord(model.member_count, [&](float m) {
    console.CheckMessages();
    ReadMemberBlocks(files, block);
    ComputeMemberEndForces(block, s, m, forces);
    WriteForceBlock(model, forces, m, files);
    AddToTally(model, block.G, block.ni, block.nj, s, tally);
  });
  return tally;
}

}  // namespace analysis
