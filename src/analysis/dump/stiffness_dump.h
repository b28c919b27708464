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

// The most threads the dump formats on: the file takes one write at a time,
// and a chunk of a frame's stiffness (a few stored values in every line) is
// formatted faster than it is written, so one thread formats while the other
// writes; more would only hold more formatted chunks waiting. On the 2.7 GB
// dump two threads gave 1.4-1.6 GB/s, four or sixteen no more.
inline constexpr int kDumpMostThreads = 2;

// Writes line a = 1..last to `channel`: the entries (a, 1..last) under
// kStiffnessField with "," between, then CR LF; the same bytes, errors and
// moments of error as writing every value of a dense row through the channel.
// `thread_count` threads format (the calling thread is one of them; 0 or 1: the
// calling thread alone; more than kDumpMostThreads are not used), and the chunks are written in
// order, so that the file holds a prefix of the dump at every moment; when a thread cannot be
// started the ones there are do the work. `poll` is called on the calling thread before the first
// chunk and after every chunk it writes, and about every 5 ms while it waits for the other threads;
// when it throws, the other threads stop, the file keeps the whole lines written before the first
// one missing, and the exception goes on. A failed write leaves the bytes it got into the file and
// no later chunk is written.
// A value that is not finite raises 6 with the lines before its own written.
void WriteStiffnessDump(const StiffnessRowsView& rows, textio::TextFileTable& files, int channel,
                        const std::function<void()>& poll, int thread_count,
                        std::size_t chunk_bytes = kDumpChunkBytes);

}  // namespace analysis
