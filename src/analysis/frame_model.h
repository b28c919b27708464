#pragma once

// The model as read from the model data file. Every value is single precision,
// counts and node, member and section numbers included; each table's upper bound
// is its count rounded halves away from zero, and entry 0 exists but no record
// fills it.

#include <array>
#include <string>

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

// AugmentedSystem S(u, e): u is the unknown 1..n or n + 1 for the right-hand side,
// e the equation. Equation e, S(0..n + 1, e), is contiguous in memory.
using AugmentedSystem = Table2D<double>;

}  // namespace analysis
