#pragma once

// A fresh, empty folder under the system's temporary folder that is the working
// directory while the object lives. Depends on no test framework, so that the
// benchmarks can use it too.

#include <unistd.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace support {

class ScratchDirectory {
 public:
  // The folder is "spframe-<label>-<process id>-<sequence>"; whatever an earlier
  // run left under that name is removed first.
  explicit ScratchDirectory(std::string_view label) {
    static int sequence = 0;
    path_ = std::filesystem::temp_directory_path() /
            ("spframe-" + std::string(label) + "-" + std::to_string(::getpid()) + "-" +
             std::to_string(++sequence));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(path_);
  }
  // Returns to the previous working directory and removes the folder with all it holds.
  ~ScratchDirectory() {
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
  std::filesystem::path previous_;
};

}  // namespace support
