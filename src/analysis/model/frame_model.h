#pragma once

// The model as read from the model data file. Every value is single precision,
// counts and node, member and section numbers included; each table's upper bound
// is its count rounded halves away from zero, and entry 0 exists but no record
// fills it.

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/arithmetic.h"
#include "common/table.h"

namespace analysis {

using common::Table;
using common::Table2D;

struct NodeTables {  // Node, by node number 1..N: coordinates in metres
  Table<float> x, y, z;
};

struct MemberTables {               // Member, by member number 1..M
  Table<float> first_node;          // end i
  Table<float> second_node;         // end j
  Table<std::string> release_code;  // ReleaseCode, normally four characters
  Table<float> section_number;
  Table<float> rotation_angle;  // degrees, about the member's own x axis
};

struct SectionTables {  // Section, by section number 1..S, centimetre-based units
  Table<float> A, Iy, Iz, J, E, G;
};

struct FrameModel {
  float node_count = 0;     // N
  float member_count = 0;   // M
  float section_count = 0;  // S
  float load_count = 0;     // P, load records
  float support_count = 0;  // Q, support records

  NodeTables node;
  MemberTables member;
  SectionTables section;

  Table<float> load_record_node;          // node numbers of the NodalLoad records, 1..P
  std::array<Table<float>, 6> load;       // load[k - 1](node): Fx Fy Fz (t), Mx My Mz (t cm)
  Table<float> support_record_node;       // node numbers of the Support records, 1..Q
  std::array<Table<float>, 6> restraint;  // restraint[k - 1](node): 0 free, else restrained
};

// The position of component k = 1..6 in the load and restraint arrays.
inline std::size_t ComponentSlot(int k) { return static_cast<std::size_t>(k - 1); }

// A loop over a count C read from the model: a single-precision counter k = 1,
// the pass made, then k = k + 1 while k <= C. The first pass is made whatever C
// is, so 2.7 makes two passes and 0.3 (or 0) one.
template <class Pass>
void ForEachRecord(float count, Pass&& pass) {
  float k = 1;
  do {
    pass(k);
    k = common::StoreSingle(static_cast<long double>(k) + 1);
  } while (k <= count);
}

// The passes of ForEachRecord(count, ...) handed out a few at a time, for a
// loop that works on several records at once: the same k = 1, 2, ... in the
// same order, the first whatever the count.
class RecordCursor {
 public:
  explicit RecordCursor(float count) : count_(count) {}

  // Replaces `records` with the next passes, at most `most` of them; false when
  // the loop has ended and none is left.
  bool Next(std::size_t most, std::vector<float>& records) {
    records.clear();
    while (records.size() < most && (first_ || k_ <= count_)) {
      first_ = false;
      records.push_back(k_);
      k_ = common::StoreSingle(static_cast<long double>(k_) + 1);
    }
    return !records.empty();
  }

 private:
  float count_;
  float k_ = 1;
  bool first_ = true;
};

// n = 6 x node count, the number of unknowns, held in single precision.
inline float UnknownCount(const FrameModel& model) {
  return common::StoreSingle(6.0L * static_cast<long double>(model.node_count));
}

// DofIndex 6 (node - 1) + k of component k = 1..6 at a node, formed from the node
// number as stored (a float) and rounded halves away from zero: node 3, k = 1
// gives 13.
inline std::int32_t DofIndex(float node, int k) {
  return common::RoundToInt32(6.0L * (static_cast<long double>(node) - 1) + k);
}

// The bounds of a system of n unknowns: loops "1..n" and "..n + 1" run while an
// integer counter is <= the float bound, and the right-hand side stands at n + 1
// rounded. With a whole n these are n, n + 1 and n + 1.
struct SystemSize {
  long double n = 0;             // the float count, widened
  std::int32_t last = 0;         // largest counter <= n
  std::int32_t last_column = 0;  // largest counter <= n + 1
  std::int32_t rhs = 0;          // n + 1 rounded, the right-hand side's position
};

inline SystemSize SizeOf(float n) {
  SystemSize size;
  size.n = static_cast<long double>(n);
  size.last = common::RoundToInt32(std::floor(size.n));
  size.last_column = common::RoundToInt32(std::floor(size.n + 1.0L));
  size.rhs = common::RoundToInt32(size.n + 1.0L);
  return size;
}

}  // namespace analysis
