#include "spframe_tool/run_outcome.h"

#include "analysis/phase_poll.h"
#include "analysis/solve.h"
#include "analysis/system/assembly.h"
#include "analysis/system/solver.h"
#include "analysis/system/system_preparation.h"
#include "spframe_tool/member_axes.h"

namespace tool {
namespace {

// The poll of a run that nobody watches: nothing ever stops it.
class SilentPoll : public analysis::PhasePoll {
 public:
  void Step() override {}
  void Now() override {}
};

// GlobalStiffness as the run adds it up: the pattern of every member's end
// nodes, then each member's G in member order, the four additions of every
// (p, q) in the run's order, each rounded when stored.
void AddUpStiffness(const analysis::FrameModel& model, analysis::SparseStiffness& k) {
  k.Create(static_cast<long double>(analysis::UnknownCount(model)));
  const std::int32_t members = model.member.first_node.Bound();
  for (std::int32_t m = 1; m <= members; ++m) {
    std::int32_t dofs[12];
    for (int r = 0; r < 12; ++r) {
      dofs[r] = analysis::DofIndex(r < 6 ? model.member.first_node(m) : model.member.second_node(m),
                                   r % 6 + 1);
    }
    k.AddClique(dofs, 12);
  }
  k.FinishPattern();
  analysis::Matrix12 g;
  for (std::int32_t m = 1; m <= members; ++m) {
    MemberStructureStiffness(model, m, g);
    const float i = model.member.first_node(m), j = model.member.second_node(m);
    for (int a = 1; a <= 6; ++a) {
      for (int b = 1; b <= 6; ++b) {
        k.Add(analysis::DofIndex(i, a), analysis::DofIndex(i, b), g(a, b));
        k.Add(analysis::DofIndex(i, a), analysis::DofIndex(j, b), g(a, b + 6));
        k.Add(analysis::DofIndex(j, a), analysis::DofIndex(i, b), g(a + 6, b));
        k.Add(analysis::DofIndex(j, a), analysis::DofIndex(j, b), g(a + 6, b + 6));
      }
    }
  }
}

}  // namespace

RunOutcome SolveAsTheRun(const analysis::FrameModel& model) {
  RunOutcome outcome;
  SilentPoll poll;
  try {
    analysis::AugmentedSystem s;
    {
      analysis::StructureStiffness k;
      AddUpStiffness(model, k.GlobalStiffness);
      analysis::PrepareSystem(model, k, s, poll);
    }
    const analysis::Ranks ranks = analysis::Solve(s, poll);
    if (ranks.rank != ranks.augmented_rank) {
      outcome.ending = RunEnding::NoSolution;
      return outcome;
    }
    const std::int32_t n = 6 * model.node.x.Bound();
    outcome.reported.assign(static_cast<std::size_t>(n), false);
    outcome.value.assign(static_cast<std::size_t>(n), 0.0);
    for (std::int32_t d = 1; d <= n; ++d) {
      outcome.reported[static_cast<std::size_t>(d - 1)] = s(d, d) != 0;
      outcome.value[static_cast<std::size_t>(d - 1)] = s.Solution(d);
    }
  } catch (const analysis::NoSolution&) {
    // The preparation's own solvability test: an empty equation with a load.
    outcome.ending = RunEnding::NoSolution;
  } catch (const common::NumberedError& e) {
    outcome.ending = RunEnding::CannotSolve;
    outcome.error = e.Number();
  }
  return outcome;
}

}  // namespace tool
