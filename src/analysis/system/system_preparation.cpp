#include "analysis/system/system_preparation.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "analysis/system/solver.h"
#include "common/arithmetic.h"
#include "common/error_number.h"
#include "threads/cpus.h"

namespace analysis {

namespace {

using ld = long double;

// The loads, and the supports as flags by degree of freedom: a restrained degree
// of freedom's load becomes 0. The stiffness itself is not changed; the copy
// into the system leaves out the rows and columns of restrained degrees of
// freedom and gives them their unit diagonal. The subscript checks are the
// dense form's: a degree of freedom outside 0..B raises 9.
void FillLoadsAndRestraints(const FrameModel& model, std::int32_t bound,
                            common::Table<double>& load, std::vector<char>& restrained,
                            PhasePoll& poll) {
  ForEachRecord(model.node_count, [&](float v) {
    for (int c = 1; c <= 6; ++c) {
      load(DofIndex(v, c)) =
          static_cast<double>(model.load[ComponentSlot(c)].At(static_cast<ld>(v)));
    }
    for (int c = 1; c <= 6; ++c) {
      if (model.restraint[ComponentSlot(c)].At(static_cast<ld>(v)) == 0) continue;
      const std::int32_t d = DofIndex(v, c);
      if (d < 0 || d > bound) common::Raise(common::ErrorNumber::SubscriptOutOfRange);
      restrained[static_cast<std::size_t>(d)] = 1;
      load(d) = 0;
    }
    poll.Step();
  });
}

// The coefficients of every equation e = 1..n, S(u, e) = GlobalStiffness(u, e)
// for u = 1..n: column e of the stiffness, with the supports imposed and the
// zeros left out, unknowns ascending.
struct Equations {
  std::vector<std::int64_t> start;  // equation e holds entries start[e]..start[e + 1] - 1
  std::vector<std::int32_t> unknown;
  std::vector<double> value;
};

Equations ColumnsOf(const SparseStiffness& k, const std::vector<char>& restrained,
                    std::int32_t last, PhasePoll& poll) {
  const auto free = [&](std::int32_t d) { return restrained[static_cast<std::size_t>(d)] == 0; };
  const auto kept = [&](std::int64_t at, std::int32_t u) {
    const std::int32_t e = k.column()[at];
    return e >= 1 && e <= last && free(e) && free(u) && k.value()[at] != 0.0;
  };
  Equations q;
  q.start.assign(static_cast<std::size_t>(last) + 2, 0);
  for (std::int32_t u = 1; u <= last; ++u) {
    poll.Step();
    for (std::int64_t at = k.start()[u]; at < k.start()[u + 1]; ++at) {
      if (kept(at, u)) ++q.start[static_cast<std::size_t>(k.column()[at]) + 1];
    }
  }
  for (std::int32_t d = 1; d <= last; ++d) {
    if (!free(d)) ++q.start[static_cast<std::size_t>(d) + 1];
  }
  for (std::size_t e = 1; e < q.start.size(); ++e) q.start[e] += q.start[e - 1];
  q.unknown.resize(static_cast<std::size_t>(q.start.back()));
  q.value.resize(q.unknown.size());
  std::vector<std::int64_t> next(q.start.begin(), q.start.end() - 1);
  const auto put = [&](std::int32_t e, std::int32_t u, double v) {
    const auto at = static_cast<std::size_t>(next[static_cast<std::size_t>(e)]++);
    q.unknown[at] = u;
    q.value[at] = v;
  };
  for (std::int32_t u = 1; u <= last; ++u) {
    poll.Step();
    if (!free(u)) put(u, u, 1.0);
    for (std::int64_t at = k.start()[u]; at < k.start()[u + 1]; ++at) {
      if (kept(at, u)) put(k.column()[at], u, k.value()[at]);
    }
  }
  return q;
}

// Which equations get S(e, e) = 1: those with no non-zero coefficient. With a
// non-zero right-hand side the run ends at the first such equation (see the
// dense form). The test is the dense one, "n coefficients are zero", so that a
// fractional n gives no unit diagonal here either.
std::vector<char> EmptyEquations(const SystemSize& size, const common::Table<double>& load,
                                 const Equations& q, PhasePoll& poll) {
  std::vector<char> empty(static_cast<std::size_t>(size.last) + 1, 0);
  for (std::int32_t e = 1; e <= size.last; ++e) {
    const auto at = static_cast<std::size_t>(e);
    const std::int64_t count = q.start[at + 1] - q.start[at];
    if (static_cast<ld>(size.last - count) == size.n) {
      if (load(e) != 0) RaiseNoSolution();
      empty[at] = 1;
    }
    poll.Step();
  }
  return empty;
}

// The unknowns each equation's storage must hold: from its first coefficient
// to the last one that the elimination can bring into it. With pivots on the
// diagonal, pivot e reaches every later equation j that holds unknown e, and
// widens j to e's own last unknown; equation j is reached by the pivots
// first(j)..j - 1 that lie within its extent at their turn.
std::vector<RowExtent> EnvelopeOf(const Equations& q, const std::vector<char>& empty,
                                  std::int32_t last, PhasePoll& poll) {
  std::vector<RowExtent> extents(static_cast<std::size_t>(last) + 2);
  for (std::int32_t e = 1; e <= last; ++e) {
    poll.Step();
    const auto at = static_cast<std::size_t>(e);
    RowExtent& x = extents[at];
    if (empty[at]) {
      x = {e, e};
    } else {
      x.first = q.unknown[static_cast<std::size_t>(q.start[at])];
      x.capacity_last = q.unknown[static_cast<std::size_t>(q.start[at + 1]) - 1];
    }
    std::int32_t reach = x.capacity_last;
    for (std::int32_t p = x.first; p < e; ++p) {
      if (p > reach) break;
      reach = std::max(reach, extents[static_cast<std::size_t>(p)].capacity_last);
    }
    x.capacity_last = reach;
  }
  return extents;
}

// S(u, e) for the coefficients of q, S(e, e) = 1 for the empty equations and
// S(n + 1, e) = LoadVector(e).
void WriteSystem(const Equations& q, const std::vector<char>& empty,
                 const common::Table<double>& load, AugmentedSystem& s, PhasePoll& poll) {
  const SystemSize& size = s.Size();
  for (std::int32_t e = 1; e <= size.last; ++e) {
    poll.Step();
    const auto at = static_cast<std::size_t>(e);
    if (empty[at]) s.Set(e, e, 1.0);
    if (!s.Dense() && !empty[at] && q.start[at + 1] > q.start[at]) {
      WidenRow(s.Row(e), q.unknown[static_cast<std::size_t>(q.start[at])],
               q.unknown[static_cast<std::size_t>(q.start[at + 1]) - 1]);
    }
    for (std::int64_t i = q.start[at]; i < q.start[at + 1]; ++i) {
      s.Set(q.unknown[static_cast<std::size_t>(i)], e, q.value[static_cast<std::size_t>(i)]);
    }
    s.Set(size.rhs, e, load(e));
  }
}

}  // namespace

void PrepareSystem(const FrameModel& model, const StructureStiffness& k, AugmentedSystem& s,
                   PhasePoll& poll, int thread_setting) {
  const float n = static_cast<float>(k.GlobalStiffness.Size().n);
  const SystemSize size = SizeOf(n);
  common::Table<double> load;  // LoadVector
  load.Create(static_cast<ld>(n));
  AugmentedSystem::CheckSize(n);
  std::vector<char> restrained(static_cast<std::size_t>(load.Bound()) + 1, 0);
  FillLoadsAndRestraints(model, load.Bound(), load, restrained, poll);
  const Equations q = ColumnsOf(k.GlobalStiffness, restrained, size.last, poll);
  const std::vector<char> empty = EmptyEquations(size, load, q, poll);
  s.CreateProfile(n, EnvelopeOf(q, empty, size.last, poll), threads::ThreadCount(thread_setting));
  WriteSystem(q, empty, load, s, poll);
}

std::vector<char> PrepareCaseSystem(const FrameModel& model, const StructureStiffness& k,
                                    const std::vector<std::vector<double>>& loads,
                                    AugmentedSystem& s, PhasePoll& poll, int thread_setting) {
  const float n = static_cast<float>(k.GlobalStiffness.Size().n);
  const SystemSize size = SizeOf(n);
  common::Table<double> load;  // LoadVector, zero: the cases stand beside it
  load.Create(static_cast<ld>(n));
  AugmentedSystem::CheckSize(n);
  std::vector<char> restrained(static_cast<std::size_t>(load.Bound()) + 1, 0);
  FillLoadsAndRestraints(model, load.Bound(), load, restrained, poll);
  for (std::int32_t d = 0; d <= load.Bound(); ++d) load(d) = 0;
  const Equations q = ColumnsOf(k.GlobalStiffness, restrained, size.last, poll);
  const std::vector<char> empty = EmptyEquations(size, load, q, poll);
  s.CreateProfile(n, EnvelopeOf(q, empty, size.last, poll), threads::ThreadCount(thread_setting));
  WriteSystem(q, empty, load, s, poll);
  s.AddCaseColumns(static_cast<std::int32_t>(loads.size()));
  std::vector<char> unresisted(loads.size(), 0);
  for (std::size_t c = 0; c < loads.size(); ++c) {
    const auto cell = [&](std::int32_t e) -> double& {
      return s.CaseCell(static_cast<std::int32_t>(c), e);
    };
    for (std::int32_t e = 1; e <= size.last; ++e) {
      const auto at = static_cast<std::size_t>(e);
      const double value = at < loads[c].size() && !restrained[at] ? loads[c][at] : 0.0;
      if (empty[at] && value != 0) unresisted[c] = 1;
      cell(e) = value;
    }
    if (unresisted[c]) {
      for (std::int32_t e = 1; e <= size.last; ++e) cell(e) = 0;
    }
  }
  return unresisted;
}

}  // namespace analysis
