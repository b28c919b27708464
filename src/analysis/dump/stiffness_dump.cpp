#include "analysis/dump/stiffness_dump.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "analysis/texts.h"
#include "common/error_number.h"
#include "textio/number_text.h"
#include "threads/work_team.h"

namespace analysis {
namespace {

// Every value whose magnitude lies in [kNarrowLow, kNarrowHigh) has a two-digit
// exponent after rounding to three digits, so its field is as wide as the zero
// field: 1.0000001e-99 gives " 1.00D-99" and 9.9e99 " 9.90D+99". Outside it a
// value is formatted to find its width: 9.996e99 gives "% 1.00D+100", two bytes
// wider, and 9.9996e-100 rounds up to " 1.00D-99".
constexpr double kNarrowLow = 1.0000001e-99;
constexpr double kNarrowHigh = 9.9e99;

// A run of consecutive lines written with one call.
struct Chunk {
  std::int32_t first_row = 0;
  std::int32_t end_row = 0;  // one past the last
  std::uint64_t offset = 0;  // from the start of the dump
  std::size_t size = 0;
};

// Where every line goes: lines 1..rows are written, in chunks; when
// `non_finite`, line rows + 1 holds a value that is not finite.
struct Layout {
  std::int32_t rows = 0;
  bool non_finite = false;
  std::vector<Chunk> chunks;
  std::size_t largest_chunk = 0;
};

// The text pieces of a line and the formatting of one row into them.
class RowWriter {
 public:
  explicit RowWriter(const StiffnessRowsView& rows) : rows_(rows), pattern_(kStiffnessField) {
    pattern_.Append(0.0, zero_);
    zero_ += ',';
    assert(Field(kNarrowLow).size() + 1 == zero_.size());
    assert(Field(kNarrowHigh).size() + 1 == zero_.size());
    zeros_.reserve(zero_.size() * static_cast<std::size_t>(rows.last));
    for (std::int32_t b = 1; b <= rows.last; ++b) zeros_ += zero_;
  }

  // The bytes line a takes: every field as wide as zero's with "," after it
  // (the last "," becomes CR LF), plus what wider fields add. 0 when the row
  // holds a value that is not finite.
  std::size_t LineSize(std::int32_t a) const {
    std::size_t size = zeros_.size() + 1;
    for (std::int64_t e = rows_.start[a]; e < rows_.start[a + 1]; ++e) {
      const double x = rows_.value[e];
      if (!Dumped(e) || IsNarrow(x)) continue;
      if (!std::isfinite(x)) return 0;
      size += Field(x).size() + 1 - zero_.size();
    }
    return size;
  }

  // Writes line a at p and returns its end. `text` is scratch for one field.
  char* WriteLine(std::int32_t a, char* p, std::string& text) const {
    std::int32_t done = 0;  // fields written so far
    for (std::int64_t e = rows_.start[a]; e < rows_.start[a + 1]; ++e) {
      const double x = rows_.value[e];
      if (!Dumped(e) || x == 0) continue;
      const std::int32_t b = rows_.column[e];
      assert(b > done);
      p = Zeros(p, b - 1 - done);
      text.clear();
      pattern_.Append(x, text);
      std::memcpy(p, text.data(), text.size());
      p += text.size();
      *p++ = ',';
      done = b;
    }
    p = Zeros(p, rows_.last - done);
    p[-1] = '\r';
    *p++ = '\n';
    return p;
  }

 private:
  bool Dumped(std::int64_t e) const {
    return rows_.column[e] >= 1 && rows_.column[e] <= rows_.last;
  }
  static bool IsNarrow(double x) {
    const double m = std::fabs(x);
    return x == 0 || (m >= kNarrowLow && m < kNarrowHigh);
  }
  std::string Field(double x) const {
    std::string text;
    pattern_.Append(x, text);
    return text;
  }
  char* Zeros(char* p, std::int32_t count) const {
    const std::size_t bytes = zero_.size() * static_cast<std::size_t>(count);
    std::memcpy(p, zeros_.data(), bytes);
    return p + bytes;
  }

  const StiffnessRowsView& rows_;
  textio::NumberPattern pattern_;
  std::string zero_;   // the zero field and its ","
  std::string zeros_;  // zero_ once for every column
};

constexpr std::int32_t kRowsBetweenPolls = 1024;

// Sizes every line and groups the lines into chunks of about chunk_bytes, up to
// the first line that holds a value that is not finite.
Layout PlanLines(const StiffnessRowsView& rows, const RowWriter& writer,
                 const std::function<void()>& poll, std::size_t chunk_bytes) {
  Layout layout;
  Chunk chunk;
  chunk.first_row = 1;
  for (std::int32_t a = 1; a <= rows.last; ++a) {
    if (a % kRowsBetweenPolls == 0) poll();
    const std::size_t size = writer.LineSize(a);
    if (size == 0) {
      layout.non_finite = true;
      break;
    }
    if (chunk.size > 0 && chunk.size + size > chunk_bytes) {
      layout.chunks.push_back(chunk);
      chunk = Chunk{a, a, chunk.offset + chunk.size, 0};
    }
    chunk.end_row = a + 1;
    chunk.size += size;
    layout.rows = a;
  }
  if (chunk.size > 0) layout.chunks.push_back(chunk);
  for (const Chunk& c : layout.chunks)
    layout.largest_chunk = std::max(layout.largest_chunk, c.size);
  return layout;
}

// The chunks, formatted by the calling thread and the team's workers, each into
// a buffer of its own, and written strictly in order, so that the bytes in the
// file are at every moment a prefix of the whole dump (a run killed during it
// leaves whole lines and at most one cut, never a hole). The file system takes
// one write to a file at a time anyway: while one thread writes, the next
// chunks are formatted.
class ChunkWriter {
 public:
  // `threads` is how many threads format at once: chunks i and i + threads are
  // never formatted at the same time, as chunk i + threads is claimed only once
  // chunk i has been written.
  ChunkWriter(const RowWriter& writer, const Layout& layout, const textio::OutputBlock& block,
              std::size_t threads)
      : writer_(writer),
        layout_(layout),
        block_(block),
        buffers_(threads, std::vector<char>(layout.largest_chunk)),
        texts_(threads, std::string(textio::kMaxNumberText, '\0')) {}

  // Formats chunk i and writes it once every chunk before it is in the file.
  // `poll`, on the calling thread, is called about every 5 ms while it waits.
  // Does nothing once the writing has stopped.
  void Write(std::size_t i, const std::function<void()>* poll) {
    if (stopped_.load(std::memory_order_relaxed)) return;
    const Chunk& chunk = layout_.chunks[i];
    std::vector<char>& buffer = buffers_[i % buffers_.size()];
    std::string& text = texts_[i % texts_.size()];
    char* p = buffer.data();
    for (std::int32_t a = chunk.first_row; a < chunk.end_row; ++a)
      p = writer_.WriteLine(a, p, text);
    assert(static_cast<std::size_t>(p - buffer.data()) == chunk.size);
    try {
      if (!WaitForTurn(i, poll)) return;
    } catch (...) {
      Stop();
      throw;
    }
    int error = 0;
    const std::size_t written = block_.TryWriteAt(chunk.offset, {buffer.data(), chunk.size}, error);
    const std::lock_guard lock(mutex_);
    complete_ += written;
    if (error != 0) {
      error_ = error;
      stopped_ = true;
    } else {
      ++written_chunks_;
    }
    turn_.notify_all();
  }

  // No chunk is written from now on; a thread waiting for its turn leaves.
  void Stop() {
    const std::lock_guard lock(mutex_);
    stopped_ = true;
    turn_.notify_all();
  }

  // After every thread has finished: how many leading bytes of the dump are in
  // the file, and the errno of the write that failed (0 if none did).
  std::uint64_t Complete() const { return complete_; }
  int FirstError() const { return error_; }

 private:
  // Whether chunk i's turn has come (false: the writing has stopped).
  bool WaitForTurn(std::size_t i, const std::function<void()>* poll) {
    std::unique_lock lock(mutex_);
    while (written_chunks_ != i && !stopped_) {
      if (poll == nullptr) {
        turn_.wait(lock);
        continue;
      }
      turn_.wait_for(lock, std::chrono::milliseconds(5));
      lock.unlock();
      (*poll)();
      lock.lock();
    }
    return !stopped_;
  }

  const RowWriter& writer_;
  const Layout& layout_;
  const textio::OutputBlock& block_;
  std::vector<std::vector<char>> buffers_;
  std::vector<std::string> texts_;
  std::mutex mutex_;
  std::condition_variable turn_;
  std::atomic<bool> stopped_{false};
  std::size_t written_chunks_ = 0;  // under mutex_, as the two below
  std::uint64_t complete_ = 0;
  int error_ = 0;
};

// The threads that format and write the dump when `allowed` are allowed: no more
// than kDumpMostThreads, nor than there are chunks.
int FormattingThreads(int allowed, const Layout& layout) {
  return static_cast<int>(std::min<std::size_t>(
      static_cast<std::size_t>(std::clamp(allowed, 1, kDumpMostThreads)), layout.chunks.size()));
}

// Writes every chunk over the team's workers and the calling thread, which
// alone calls poll: before the first chunk, after each of its chunks and while
// it waits.
void WriteChunks(ChunkWriter& chunks, const Layout& layout, threads::WorkTeam& team,
                 const std::function<void()>& poll) {
  const std::thread::id caller = std::this_thread::get_id();
  const std::function<bool(std::int32_t)> chunk = [&](std::int32_t i) {
    chunks.Write(static_cast<std::size_t>(i),
                 std::this_thread::get_id() == caller ? &poll : nullptr);
    return true;
  };
  poll();
  team.Run(0, static_cast<std::int32_t>(layout.chunks.size()) - 1, chunk, poll);
}

}  // namespace

void WriteStiffnessDump(const StiffnessRowsView& rows, textio::TextFileTable& files, int channel,
                        const std::function<void()>& poll, int thread_count,
                        std::size_t chunk_bytes) {
  if (rows.last < 1) return;
  const RowWriter writer(rows);
  const Layout layout = PlanLines(rows, writer, poll, chunk_bytes);
  if (layout.rows > 0) {
    const textio::OutputBlock block = files.BeginBlock(channel);
    threads::WorkTeam team(FormattingThreads(thread_count, layout) - 1, 1);
    ChunkWriter chunks(writer, layout, block, static_cast<std::size_t>(team.Workers()) + 1);
    try {
      WriteChunks(chunks, layout, team, poll);
    } catch (...) {
      // The lines written so far stay; a failure to end the block cannot
      // replace what is already on its way to the trap.
      try {
        files.EndBlock(channel, block, chunks.Complete(), 0);
      } catch (...) {
      }
      throw;
    }
    files.EndBlock(channel, block, chunks.Complete(), chunks.FirstError());
  }
  if (layout.non_finite) common::Raise(common::ErrorNumber::Overflow);
}

}  // namespace analysis
