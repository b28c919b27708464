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
#include <system_error>
#include <thread>
#include <vector>

#include "analysis/texts.h"
#include "common/error_number.h"
#include "textio/number_text.h"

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

// The chunks, claimed in order by the calling thread and the extra threads; what
// each chunk got into the file is kept for the end of the block. The file system
// takes one write to a file at a time, and threads queueing inside it cost more
// than they bring: the writes go one at a time while the other threads format.
class ChunkWriter {
 public:
  ChunkWriter(const RowWriter& writer, const Layout& layout, const textio::OutputBlock& block)
      : writer_(writer),
        layout_(layout),
        block_(block),
        written_(layout.chunks.size(), 0),
        error_(layout.chunks.size(), 0) {}

  // Claims and writes one chunk into `buffer`; false when none is left or the
  // writing has been stopped.
  bool WriteNext(std::vector<char>& buffer, std::string& text) {
    if (stop_.load(std::memory_order_relaxed)) return false;
    const std::size_t i = next_.fetch_add(1, std::memory_order_relaxed);
    if (i >= layout_.chunks.size()) return false;
    const Chunk& chunk = layout_.chunks[i];
    char* p = buffer.data();
    for (std::int32_t a = chunk.first_row; a < chunk.end_row; ++a)
      p = writer_.WriteLine(a, p, text);
    assert(static_cast<std::size_t>(p - buffer.data()) == chunk.size);
    {
      const std::lock_guard lock(write_mutex_);
      written_[i] = block_.TryWriteAt(chunk.offset, {buffer.data(), chunk.size}, error_[i]);
    }
    if (error_[i] != 0) Stop();
    return true;
  }

  void Stop() { stop_.store(true, std::memory_order_relaxed); }

  // After every thread has finished: how many leading bytes of the dump are in
  // the file, and the errno of the first chunk that failed (0 if none did).
  std::uint64_t Complete() const {
    std::uint64_t complete = 0;
    for (std::size_t i = 0; i < written_.size(); ++i) {
      complete += written_[i];
      if (written_[i] != layout_.chunks[i].size) break;
    }
    return complete;
  }
  int FirstError() const {
    for (const int error : error_) {
      if (error != 0) return error;
    }
    return 0;
  }

 private:
  const RowWriter& writer_;
  const Layout& layout_;
  const textio::OutputBlock& block_;
  std::atomic<std::size_t> next_{0};
  std::atomic<bool> stop_{false};
  std::mutex write_mutex_;
  std::vector<std::size_t> written_;  // each entry is set by the thread that wrote it
  std::vector<int> error_;
};

// The extra threads; the destructor stops and joins them, on every path out.
class WorkerTeam {
 public:
  WorkerTeam(ChunkWriter& chunks, std::vector<std::vector<char>>& buffers,
             std::vector<std::string>& texts)
      : chunks_(chunks) {
    for (std::size_t t = 1; t < buffers.size(); ++t) {
      try {
        threads_.emplace_back(
            [this, &buffer = buffers[t], &text = texts[t]] { Run(buffer, text); });
      } catch (const std::system_error&) {
        break;  // the threads already started and the calling thread do the rest
      }
    }
  }
  ~WorkerTeam() {
    chunks_.Stop();
    for (std::thread& thread : threads_) thread.join();
  }
  WorkerTeam(const WorkerTeam&) = delete;
  WorkerTeam& operator=(const WorkerTeam&) = delete;

  // Waits until every extra thread has run out of chunks, calling poll about
  // every 5 ms meanwhile.
  void Wait(const std::function<void()>& poll) {
    std::unique_lock lock(mutex_);
    while (finished_ < threads_.size()) {
      cv_.wait_for(lock, std::chrono::milliseconds(5));
      lock.unlock();
      poll();
      lock.lock();
    }
  }

 private:
  void Run(std::vector<char>& buffer, std::string& text) {
    while (chunks_.WriteNext(buffer, text)) {
    }
    const std::lock_guard lock(mutex_);
    ++finished_;
    cv_.notify_one();
  }

  ChunkWriter& chunks_;
  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::condition_variable cv_;
  std::size_t finished_ = 0;
};

// The file takes one write at a time, and a chunk of a frame's stiffness (a few
// stored values in every line) is formatted faster than it is written: one
// thread formats while the other writes, and more threads would only hold more
// formatted chunks waiting. On the 2.7 GB dump two threads gave 1.4-1.6 GB/s,
// four or sixteen no more.
constexpr int kMostThreads = 2;

// Writes every chunk with `workers` threads (at most kMostThreads), the calling
// thread among them.
void WriteChunks(ChunkWriter& chunks, const Layout& layout, const std::function<void()>& poll,
                 int workers) {
  const std::size_t threads =
      std::min<std::size_t>(static_cast<std::size_t>(DumpThreads(workers)), layout.chunks.size());
  std::vector<std::vector<char>> buffers(threads, std::vector<char>(layout.largest_chunk));
  std::vector<std::string> texts(threads, std::string(textio::kMaxNumberText, '\0'));
  WorkerTeam team(chunks, buffers, texts);
  do {
    poll();
  } while (chunks.WriteNext(buffers[0], texts[0]));
  team.Wait(poll);
}

}  // namespace

int DumpThreads(int workers) { return std::clamp(workers, 1, kMostThreads); }

void WriteStiffnessDump(const StiffnessRowsView& rows, textio::TextFileTable& files, int channel,
                        const std::function<void()>& poll, int workers, std::size_t chunk_bytes) {
  if (rows.last < 1) return;
  const RowWriter writer(rows);
  const Layout layout = PlanLines(rows, writer, poll, chunk_bytes);
  if (layout.rows > 0) {
    const textio::OutputBlock block = files.BeginBlock(channel);
    ChunkWriter chunks(writer, layout, block);
    try {
      WriteChunks(chunks, layout, poll, workers);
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
