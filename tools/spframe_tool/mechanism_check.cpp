#include "spframe_tool/mechanism_check.h"

#include <Eigen/OrderingMethods>
#include <Eigen/SparseCholesky>
#include <Eigen/SparseCore>
#include <Eigen/SparseQR>
#include <cmath>
#include <stdexcept>
#include <string>

#include "analysis/model/frame_model.h"
#include "spframe_tool/member_axes.h"

namespace tool {
namespace {

using SparseMatrix = Eigen::SparseMatrix<double>;

// A column whose part outside the columns before it is smaller than this, in the
// unit-diagonal scaling, depends on them. A mechanism leaves a part of the
// order of the rounding (1e-16); the single-precision cells of the members'
// matrices disturb the stiffness by about 1e-8 of its magnitudes.
constexpr double kPivotThreshold = 1e-9;

// Above this smallest eigenvalue of the unit-diagonal stiffness the frame has
// no mechanism whatever the members' asymmetry; below it, it is a mechanism or
// nearly one, and the QR decides.
constexpr double kClearlyStiff = 1e-6;
constexpr int kInverseSteps = 40;

struct Structure {
  std::int32_t n = 0;
  std::vector<Eigen::Triplet<double>> cells;  // 0-based dofs, before supports
  std::vector<double> diagonal;
};

Structure Assemble(const analysis::FrameModel& model) {
  Structure s;
  s.n = 6 * model.node.x.Bound();
  s.diagonal.assign(static_cast<std::size_t>(s.n), 0.0);
  analysis::Matrix12 g;
  for (std::int32_t m = 1; m <= model.member.first_node.Bound(); ++m) {
    MemberStructureStiffness(model, m, g);
    const float ends[2] = {model.member.first_node(m), model.member.second_node(m)};
    // The run's places for the member's cells, from the node numbers as written;
    // place 0 lies outside the system (a fractional node below 1 reaches it).
    std::int32_t dofs[12];
    for (int r = 0; r < 12; ++r) {
      dofs[r] = analysis::DofIndex(ends[r / 6], r % 6 + 1) - 1;
      if (dofs[r] < -1 || dofs[r] >= s.n) {
        throw std::out_of_range("member " + std::to_string(m) + " ends outside the stiffness");
      }
    }
    for (int r = 1; r <= 12; ++r) {
      const std::int32_t dr = dofs[r - 1];
      for (int c = 1; c <= 12; ++c) {
        const std::int32_t dc = dofs[c - 1];
        if (g(r, c) == 0 || dr < 0 || dc < 0) continue;
        s.cells.emplace_back(dr, dc, g(r, c));
        if (dr == dc) s.diagonal[static_cast<std::size_t>(dr)] += g(r, c);
      }
    }
  }
  return s;
}

bool Restrained(const analysis::FrameModel& model, std::int32_t dof) {
  return model.restraint[static_cast<std::size_t>(dof % 6)](dof / 6 + 1) != 0;
}

double LoadAt(const analysis::FrameModel& model, std::int32_t dof) {
  return static_cast<double>(model.load[static_cast<std::size_t>(dof % 6)](dof / 6 + 1));
}

FreeDirection Direction(std::int32_t dof, bool no_stiffness, bool loaded) {
  return FreeDirection{dof / 6 + 1, static_cast<int>(dof % 6), no_stiffness, loaded};
}

// The quick answer for the common case. The members' matrices are not quite
// symmetric (the run forms some of their cells in single precision), so the
// test looks at the symmetric part S = (A + A^T) / 2 of the unit-diagonal
// matrix A: when S is positive definite with its smallest eigenvalue well above
// that asymmetry, A has full rank. The smallest eigenvalue is estimated by
// inverse iteration on the LDL^T factors of S (0 when S is not positive
// definite). Any doubt leaves the answer to the QR of A in the order of the
// unknowns, which also names the free directions.
double SmallestEigenvalue(const SparseMatrix& a, Eigen::VectorXd& v) {
  v = Eigen::VectorXd::Ones(a.rows()).normalized();
  if (a.rows() == 0) return 1;
  const SparseMatrix s = (SparseMatrix(a.transpose()) + a) * 0.5;
  Eigen::SimplicialLDLT<SparseMatrix> ldlt(s);
  if (ldlt.info() != Eigen::Success || !(ldlt.vectorD().minCoeff() > 0)) return 0;
  double estimate = 1;
  for (int step = 0; step < kInverseSteps; ++step) {
    Eigen::VectorXd w = ldlt.solve(v);
    const double norm = w.norm();
    if (!(norm > 0) || !std::isfinite(norm)) return 0;
    estimate = v.dot(w) > 0 ? 1 / norm : 0;
    v = w / norm;
  }
  return estimate;
}

}  // namespace

MechanismResult FindMechanism(const analysis::FrameModel& model) {
  const Structure s = Assemble(model);
  MechanismResult result;
  // Columns of the factored matrix: the free directions that have stiffness.
  std::vector<std::int32_t> column_of(static_cast<std::size_t>(s.n), -1);
  std::vector<std::int32_t> dof_of;
  for (std::int32_t d = 0; d < s.n; ++d) {
    if (Restrained(model, d)) continue;
    ++result.unknowns;
    const bool loaded = LoadAt(model, d) != 0;
    if (s.diagonal[static_cast<std::size_t>(d)] <= 0) {
      result.free.push_back(Direction(d, true, loaded));
      if (loaded) result.consistent = false;
      continue;
    }
    column_of[static_cast<std::size_t>(d)] = static_cast<std::int32_t>(dof_of.size());
    dof_of.push_back(d);
  }
  const auto size = static_cast<Eigen::Index>(dof_of.size());
  // The scaled stiffness with the scaled loads as one more column: the loads
  // are consistent when that column depends on the others.
  std::vector<Eigen::Triplet<double>> scaled;
  for (const Eigen::Triplet<double>& cell : s.cells) {
    const std::int32_t r = column_of[static_cast<std::size_t>(cell.row())];
    const std::int32_t c = column_of[static_cast<std::size_t>(cell.col())];
    if (r < 0 || c < 0) continue;
    const double scale = std::sqrt(s.diagonal[static_cast<std::size_t>(cell.row())] *
                                   s.diagonal[static_cast<std::size_t>(cell.col())]);
    scaled.emplace_back(r, c, cell.value() / scale);
  }
  double load_norm = 0;
  for (Eigen::Index i = 0; i < size; ++i) {
    const std::int32_t d = dof_of[static_cast<std::size_t>(i)];
    const double v = LoadAt(model, d) / std::sqrt(s.diagonal[static_cast<std::size_t>(d)]);
    load_norm += v * v;
  }
  load_norm = std::sqrt(load_norm);
  for (Eigen::Index i = 0; i < size && load_norm > 0; ++i) {
    const std::int32_t d = dof_of[static_cast<std::size_t>(i)];
    const double v = LoadAt(model, d) / std::sqrt(s.diagonal[static_cast<std::size_t>(d)]);
    if (v != 0) scaled.emplace_back(i, size, v / load_norm);
  }
  SparseMatrix a(size, size + 1);
  a.setFromTriplets(scaled.begin(), scaled.end());
  a.makeCompressed();
  result.rank = static_cast<std::int32_t>(size);
  Eigen::VectorXd mode;
  result.smallest_eigenvalue = SmallestEigenvalue(a.leftCols(size), mode);
  if (result.smallest_eigenvalue > kClearlyStiff) return result;  // loads always consistent
  // The nodes that the softest motion moves (unit-diagonal scaling: translations
  // and rotations weigh alike), which name what makes a mechanism.
  if (result.smallest_eigenvalue > 0 && mode.size() > 0) {
    const double largest = mode.cwiseAbs().maxCoeff();
    for (Eigen::Index i = 0; i < size; ++i) {
      const std::int32_t node = dof_of[static_cast<std::size_t>(i)] / 6 + 1;
      if (std::fabs(mode[i]) > 0.1 * largest &&
          (result.moving_nodes.empty() || result.moving_nodes.back() != node)) {
        result.moving_nodes.push_back(node);
      }
    }
  }
  Eigen::SparseQR<SparseMatrix, Eigen::NaturalOrdering<int>> qr;
  qr.setPivotThreshold(kPivotThreshold);
  qr.compute(a);
  const auto& order = qr.colsPermutation().indices();
  const Eigen::Index rank = qr.rank();
  bool load_independent = false;
  for (Eigen::Index i = 0; i < rank; ++i) load_independent |= order[i] == size;
  if (load_norm > 0 && load_independent) result.consistent = false;
  std::int32_t independent = 0;
  for (Eigen::Index i = 0; i < rank; ++i) independent += order[i] != size;
  result.rank = independent;
  for (Eigen::Index i = rank; i < order.size(); ++i) {
    if (order[i] == size) continue;
    const std::int32_t d = dof_of[static_cast<std::size_t>(order[i])];
    result.free.push_back(Direction(d, false, LoadAt(model, d) != 0));
  }
  return result;
}

}  // namespace tool
