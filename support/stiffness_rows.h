#pragma once

// The dense table's assembled stiffness as compressed rows, for the dump from
// rows; the conversion is not part of what the benchmarks time.

#include <cstdint>
#include <vector>

#include "analysis/dump/stiffness_dump.h"
#include "analysis/reference/dense_stiffness.h"
#include "analysis/system/assembly.h"

namespace support {

// The assembled stiffness as compressed rows, taken from the dense table.
struct StiffnessRows {
  std::vector<std::int64_t> start;
  std::vector<std::int32_t> column;
  std::vector<double> value;
  analysis::StiffnessRowsView view;

  StiffnessRows(const analysis::GlobalStiffnessTable& k, std::int32_t last) : start(2, 0) {
    for (std::int32_t a = 1; a <= last; ++a) {
      const double* row = k.Row(a);
      for (std::int32_t b = 1; b <= last; ++b) {
        if (row[b] == 0) continue;
        column.push_back(b);
        value.push_back(row[b]);
      }
      start.push_back(static_cast<std::int64_t>(column.size()));
    }
    view = {last, start.data(), column.data(), value.data()};
  }
};

}  // namespace support
