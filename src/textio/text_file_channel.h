#pragma once

// One open channel: an input file with its read position (read a block at a time,
// up to the size it had when it was opened), or an output file with its write
// buffer.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "textio/field_reader.h"
#include "textio/output_block.h"

namespace textio {

class TextFileChannel {
 public:
  enum class Mode { Input, Output };

  static constexpr std::size_t kOutputBufferBytes = 64 * 1024;

  explicit TextFileChannel(std::unique_ptr<InputBytes> input);  // for input, position 0
  explicit TextFileChannel(int output_fd);                      // open for output, nothing written
  ~TextFileChannel();                                           // closes as Close() does
  TextFileChannel(const TextFileChannel&) = delete;
  TextFileChannel& operator=(const TextFileChannel&) = delete;

  Mode GetMode() const { return mode_; }

  // Reads the next field into `field`; 51 on an output channel.
  void Read(FieldTarget target, RawField& field);

  // Appends bytes to the file; 51 on an input channel. What was written reaches
  // the file in order, at the latest when the channel is flushed or closed.
  void Write(std::string_view bytes);

  // Checks that the channel is open for output (51 otherwise).
  void RequireOutput() const;

  // The column of the current output line: bytes since the last LF, a tab
  // counting up to the next multiple of 8.
  std::size_t Column() const { return column_; }

  // Writes the buffered bytes out; raises the mapped number of a failure.
  void Flush();

  // Writes the buffered bytes out (raising as Flush does) and returns a block
  // that starts where they end; 51 on an input channel. Nothing else may be
  // written to the channel until the block is ended.
  OutputBlock BeginBlock();

  // Ends `block` after its first `complete` bytes: whatever was written beyond
  // them is cut off the file, and later writes and the closing 1A follow them. A
  // block holds whole lines, so the column is 0 afterwards. Returns the errno of
  // a failure to cut or to position the file, 0 when all went well.
  int EndBlock(const OutputBlock& block, std::uint64_t complete);

  // Writes what is buffered and, for output, the closing byte 1A, then closes
  // the file. Returns the errno of the first failure, 0 when all went well; the
  // channel is closed either way.
  int Close();

 private:
  void TrackColumn(std::string_view bytes);

  Mode mode_;
  int fd_ = -1;                        // output only; -1 once closed
  std::unique_ptr<InputBytes> input_;  // input only
  std::string data_;                   // output: the write buffer
  std::size_t position_ = 0;
  std::size_t column_ = 0;
};

}  // namespace textio
