#pragma once

// Bytes written at computed offsets into an output channel's file.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace textio {

// A run of whole lines placed after everything an output channel has written,
// filled at computed offsets, from several threads at once if need be, and then
// ended on the channel (TextFileTable::BeginBlock, EndBlock).
class OutputBlock {
 public:
  // Writes bytes at `offset` from the start of the block. Ranges that do not
  // overlap may be written from several threads at once. Returns how many of the
  // leading bytes reached the file (all of them unless a write failed) and sets
  // `error` to the errno of the failure, 0 when there was none.
  std::size_t TryWriteAt(std::uint64_t offset, std::string_view bytes, int& error) const;

 private:
  friend class TextFileChannel;
  OutputBlock(int fd, std::uint64_t start) : fd_(fd), start_(start) {}
  int fd_;
  std::uint64_t start_;
};

}  // namespace textio
