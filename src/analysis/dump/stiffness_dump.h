#pragma once

// "fem.txt" written from the assembled stiffness held row by row, without a dense
// table: most of every line is zero, so the line of zeros is built once and the
// few stored values are put into it.

#include <cstddef>
#include <cstdint>
#include <functional>

#include "textio/text_file.h"

namespace analysis {

// The assembled stiffness as compressed rows: row a = 1..last holds the entries
// start[a] .. start[a + 1] - 1, with ascending column[] and their value[]. An
// entry that is not stored is +0; a stored one may be 0 or -0. Columns outside
// 1..last are not part of the dump (a fractional n leaves the table's last column
// out of it).
struct StiffnessRowsView {
  std::int32_t last = 0;
  const std::int64_t* start = nullptr;
  const std::int32_t* column = nullptr;
  const double* value = nullptr;
};

// About this many bytes of whole lines are formatted and written at a time.
inline constexpr std::size_t kDumpChunkBytes = std::size_t{1} << 20;

// The threads the dump takes when it is given `workers`: at most two, since
// the file takes one write at a time and one thread formats while the other
// writes.
int DumpThreads(int workers);

// Writes line a = 1..last to `channel`: the entries (a, 1..last) under
// kStiffnessField with "," between, then CR LF; the same bytes, errors and
// moments of error as writing every value of a dense row through the channel.
// `workers` threads format and write (the calling thread is one of them; 0 or 1:
// the calling thread alone; more than 2 are not used, as the file takes one
// write at a time). `poll` is called on the calling thread before the
// first chunk and after every chunk it writes, and about every 5 ms while it
// waits for the other threads; when it throws, the other threads stop, the file keeps the
// whole lines written before the first one missing, and the exception goes on.
// A value that is not finite raises 6 with the lines before its own written.
void WriteStiffnessDump(const StiffnessRowsView& rows, textio::TextFileTable& files, int channel,
                        const std::function<void()>& poll, int workers,
                        std::size_t chunk_bytes = kDumpChunkBytes);

}  // namespace analysis
