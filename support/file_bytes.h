#pragma once

// The whole content of a file as bytes. Depends on no test framework, so that the
// benchmarks can use it too.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace support {

// Every byte of the file at `path`, or "" when it cannot be opened.
inline std::string FileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace support
