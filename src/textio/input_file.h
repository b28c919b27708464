#pragma once

// An input file read one block at a time: the channel keeps the descriptor and one
// block, never the whole file.

#include <memory>
#include <string>

#include "textio/field_reader.h"

namespace textio {

class InputFile final : public InputBytes {
 public:
  static constexpr std::size_t kBlockBytes = 256 * 1024;

  // Opens an existing regular file and takes its size; a folder, a FIFO, a device
  // or any other kind of file raises 75, a failed open its mapped number. The
  // fuzzer reads with tiny blocks, so that every field meets a boundary.
  static std::unique_ptr<InputFile> Open(const std::string& path,
                                         std::size_t block_bytes = kBlockBytes);

  ~InputFile() override;

 private:
  InputFile(int fd, std::size_t size, std::size_t block_bytes, std::unique_ptr<char[]> block);

  // Reads the block that holds `position`; a read failure raises its mapped number.
  void LoadWindow(std::size_t position) override;

  int fd_;
  std::size_t block_bytes_;
  std::unique_ptr<char[]> block_;
};

}  // namespace textio
