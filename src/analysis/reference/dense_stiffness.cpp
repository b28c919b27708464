/*
 * Builds the structure stiffness as a full table and writes it out as comma-separated text.
 * Assembly sizes the table from the model before the members are added in turn; the dump then
 * reads that table row by row, so it has to follow assembly.
 */
#include "analysis/reference/dense_stiffness.h"

#include <cassert>
#include <string>

#include "analysis/channels.h"
#include "analysis/system/member_loop.h"
#include "analysis/texts.h"
#include "common/arithmetic.h"
#include "textio/number_text.h"

namespace analysis {

// The sum is formed in long double and rounded once on storing, so contributions to a shared cell
// accumulate in call order.
void Add(GlobalStiffnessTable& k, std::int32_t a, std::int32_t b, double value) {
  double& cell = k(a, b);
  cell = common::StoreDouble(static_cast<long double>(cell) + static_cast<long double>(value));
}

void AssembleStructure(const FrameModel& model, DenseStructureStiffness& k,
                       textio::TextFileTable& files, PhasePoll& poll) {
  k.GlobalStiffness.Create(static_cast<long double>(UnknownCount(model)));
  AssembleMembersInTurn(model, k.GlobalStiffness, files, poll);
  files.Close({kMemberStiffnessChannel, kRotationChannel});
}

void DumpStiffness(const DenseStructureStiffness& k, textio::TextFileTable& files,
                   PhasePoll& poll) {
  const textio::NumberPattern pattern(kStiffnessField);
  const std::int32_t last = k.GlobalStiffness.Size().last;
  // Row is unchecked, so the loops below rely on last staying within the table's bound.
  assert(last <= k.GlobalStiffness.Bound());
  std::string line;
  for (std::int32_t a = 1; a <= last; ++a) {
    const double* row = k.GlobalStiffness.Row(a);
    line.clear();
    for (std::int32_t b = 1; b <= last; ++b) {
      if (b > 1) line += ',';
      pattern.Append(row[b], line, line.size());
    }
    files.WriteText(kStiffnessDumpChannel, line, true);
    poll.Step();
  }
}

}  // namespace analysis
