#pragma once

// The structure stiffness held dense, every cell stored, with its assembly and
// its dump written value by value: the reference forms that the stiffness by
// its pattern and the dump from its rows are tested against (AnalysisOptions
// {dense}).

#include <cstdint>

#include "analysis/model/frame_model.h"
#include "analysis/phase_poll.h"
#include "common/table.h"
#include "textio/text_file.h"

namespace analysis {

// GlobalStiffness(a, b), subscripts 0..B with B = n rounded, full dense. It is
// stored with its subscripts swapped so that one first subscript a, the
// entries (a, 0..B), lies contiguous: Row(a)[b] is entry (a, b). The dump
// writes exactly those rows. It owns its size: Size() is the unknown count it
// was created for.
class GlobalStiffnessTable {
 public:
  void Create(long double n) {
    cells_.Create(n, n);
    size_ = SizeOf(static_cast<float>(n));
  }
  bool Created() const { return cells_.Created(); }
  std::int32_t Bound() const { return cells_.Bound1(); }
  const SystemSize& Size() const { return size_; }

  double& operator()(std::int32_t a, std::int32_t b) { return cells_(b, a); }
  double operator()(std::int32_t a, std::int32_t b) const { return cells_(b, a); }

  // Unchecked: Row(a)[b] is entry (a, b), for a and b in 0..Bound().
  double* Row(std::int32_t a) { return cells_.Slice(a); }
  const double* Row(std::int32_t a) const { return cells_.Slice(a); }

 private:
  common::Table2D<double> cells_;
  SystemSize size_;
};

struct DenseStructureStiffness {
  GlobalStiffnessTable GlobalStiffness;
};

// The member loop of AssembleStructure, everything in turn on the calling
// thread, into the dense table.
void AssembleStructure(const FrameModel& model, DenseStructureStiffness& k,
                       textio::TextFileTable& files, PhasePoll& poll);

// Writes line a = 1..n of "fem.txt" (channel 2): GlobalStiffness(a, 1..n)
// under the pattern kStiffnessField with "," between, every value formatted on
// the calling thread: the plain form of the dump, against which
// WriteStiffnessDump is checked.
void DumpStiffness(const DenseStructureStiffness& k, textio::TextFileTable& files, PhasePoll& poll);

}  // namespace analysis
