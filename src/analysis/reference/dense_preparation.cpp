#include "analysis/reference/dense_preparation.h"

#include <algorithm>
#include <cstdint>

#include "analysis/system/solver.h"
#include "common/table.h"

namespace analysis {

namespace {

using ld = long double;

// Row and column d of GlobalStiffness become 0, then (d, d) = 1. The load in a
// restrained direction goes into the support: the right-hand side is set to 0 so
// that the displacement is exactly 0 (keeping the load would make the solution
// for d equal to the load value, a displacement where the support allows none).
void Restrain(std::int32_t d, const SystemSize& size, GlobalStiffnessTable& k,
              common::Table<double>& load) {
  for (std::int32_t b = 1; b <= size.last; ++b) {
    k(d, b) = 0;
    k(b, d) = 0;
  }
  k(d, d) = 1;
  load(d) = 0;
}

void FillLoadsAndSupports(const FrameModel& model, const SystemSize& size, GlobalStiffnessTable& k,
                          common::Table<double>& load, PhasePoll& poll) {
  ForEachRecord(model.node_count, [&](float v) {
    for (int c = 1; c <= 6; ++c) {
      load(DofIndex(v, c)) =
          static_cast<double>(model.load[ComponentSlot(c)].At(static_cast<ld>(v)));
    }
    for (int c = 1; c <= 6; ++c) {
      if (model.restraint[ComponentSlot(c)].At(static_cast<ld>(v)) != 0) {
        Restrain(DofIndex(v, c), size, k, load);
      }
    }
    poll.Step();
  });
}

// S(u, e) = GlobalStiffness(u, e) and S(n + 1, e) = LoadVector(e). The copy runs in
// square tiles: GlobalStiffness is contiguous along its second subscript, S along
// its first, and tiles keep both sides in cache.
void CopyIntoSystem(const GlobalStiffnessTable& k, const common::Table<double>& load,
                    const SystemSize& size, common::Table2D<double>& s, PhasePoll& poll) {
  constexpr std::int32_t kTile = 64;
  const std::int32_t last = size.last;
  for (std::int32_t e0 = 1; e0 <= last; e0 += kTile) {
    const std::int32_t e1 = std::min(last, e0 + kTile - 1);
    for (std::int32_t u0 = 1; u0 <= last; u0 += kTile) {
      const std::int32_t u1 = std::min(last, u0 + kTile - 1);
      for (std::int32_t u = u0; u <= u1; ++u) {
        const double* row = k.Row(u);
        for (std::int32_t e = e0; e <= e1; ++e) s.Slice(e)[u] = row[e];
      }
      poll.Step();
    }
  }
  for (std::int32_t e = 1; e <= last; ++e) s(size.rhs, e) = load(e);
}

// An equation with no non-zero coefficient gets S(e, e) = 1. If its right-hand
// side is not zero, a load acts where nothing resists it, and the system has no
// solution: the run ends at the first such equation, before the solver runs
// (without this the unit diagonal would report the load value as a displacement).
void FillEmptyEquations(const SystemSize& size, common::Table2D<double>& s, PhasePoll& poll) {
  for (std::int32_t e = 1; e <= size.last; ++e) {
    const double* equation = s.Slice(e);
    std::int32_t zeros = 0;
    for (std::int32_t u = 1; u <= size.last; ++u) {
      if (equation[u] == 0) ++zeros;
    }
    if (static_cast<ld>(zeros) == size.n) {
      if (s(size.rhs, e) != 0) RaiseNoSolution();
      s(e, e) = 1;
    }
    poll.Step();
  }
}

}  // namespace

void PrepareSystem(const FrameModel& model, DenseStructureStiffness& k, AugmentedSystem& s,
                   PhasePoll& poll) {
  const float n = static_cast<float>(k.GlobalStiffness.Size().n);
  const SystemSize size = SizeOf(n);
  common::Table<double> load;  // LoadVector
  load.Create(static_cast<ld>(n));
  s.CreateDense(n);
  FillLoadsAndSupports(model, size, k.GlobalStiffness, load, poll);
  CopyIntoSystem(k.GlobalStiffness, load, size, s.DenseCells(), poll);
  FillEmptyEquations(size, s.DenseCells(), poll);
}

}  // namespace analysis
