#pragma once

// Assembly of the structure stiffness from every member and its dump to "fem.txt".

#include <cstdint>
#include <functional>

#include "analysis/model/frame_model.h"
#include "analysis/phase_poll.h"
#include "analysis/system/sparse_stiffness.h"
#include "textio/text_file.h"

namespace analysis {

// GlobalStiffness(a, b), subscripts 0..n, full dense. It is stored with its
// subscripts swapped so that one first subscript a, the entries (a, 0..n), lies
// contiguous: Row(a)[b] is entry (a, b). The dump writes exactly those rows.
class GlobalStiffnessTable {
 public:
  void Create(long double bound) { cells_.Create(bound, bound); }
  bool Created() const { return cells_.Created(); }
  std::int32_t Bound() const { return cells_.Bound1(); }

  double& operator()(std::int32_t a, std::int32_t b) { return cells_(b, a); }
  double operator()(std::int32_t a, std::int32_t b) const { return cells_(b, a); }

  // Unchecked: Row(a)[b] is entry (a, b), for a and b in 0..Bound().
  double* Row(std::int32_t a) { return cells_.Slice(a); }
  const double* Row(std::int32_t a) const { return cells_.Slice(a); }

 private:
  common::Table2D<double> cells_;
};

// The structure stiffness as the program keeps it: by its pattern.
struct StructureStiffness {
  SparseStiffness GlobalStiffness;
};

// The same table held dense, every cell stored: the reference form.
struct DenseStructureStiffness {
  GlobalStiffnessTable GlobalStiffness;
};

// Creates GlobalStiffness (bound n = 6 x node count) and, for every member in file
// order, forms its matrices, appends its block to "femrot.txt" (channel 5), adds
// its G into GlobalStiffness and appends its block to "femprt.txt" (channel 3).
// Closes channels 3 and 5 after the last member. The sparse form first gathers
// the pattern from the members' end nodes, without raising anything: the errors
// come from the member loop, at the same member and cell as in the dense form.
// With `threads` above 1 (0: one per CPU the process may run on) and members
// enough, the sparse form works out the members' matrices and block texts on
// that many threads ahead of the loop, which still writes, adds and raises in
// member order; the dense form does everything in turn on the calling thread.
void AssembleStructure(const FrameModel& model, StructureStiffness& k, textio::TextFileTable& files,
                       PhasePoll& poll, int threads = 0);
void AssembleStructure(const FrameModel& model, DenseStructureStiffness& k,
                       textio::TextFileTable& files, PhasePoll& poll);

// Writes line a = 1..n of "fem.txt" (channel 2): GlobalStiffness(a, 1..n) under the
// pattern kStiffnessField with "," between. From the sparse form the rows go to
// WriteStiffnessDump on `threads` threads (0: one per CPU the process may run
// on), which calls `poll` between its steps; the dense form formats every value
// on the calling thread: the plain form of the dump, against which
// WriteStiffnessDump is checked.
void DumpStiffness(const StructureStiffness& k, float n, textio::TextFileTable& files,
                   const std::function<void()>& poll, int threads = 0);
void DumpStiffness(const StructureStiffness& k, float n, textio::TextFileTable& files,
                   PhasePoll& poll, int threads = 0);
void DumpStiffness(const DenseStructureStiffness& k, float n, textio::TextFileTable& files,
                   PhasePoll& poll);

}  // namespace analysis
