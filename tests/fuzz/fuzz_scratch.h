#pragma once

// A fresh folder for the files of one fuzz input: under /dev/shm when it exists
// (memory, so that thousands of inputs a second cost no disk writes), else /tmp.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace fuzz {

inline std::string NewScratchFolder(const char* label) {
  for (const char* base : {"/dev/shm", "/tmp"}) {
    std::string pattern = std::string(base) + "/spframe-fuzz-" + label + "-XXXXXX";
    if (::mkdtemp(pattern.data()) != nullptr) return pattern;
  }
  std::fprintf(stderr, "no scratch folder\n");
  std::abort();
}

}  // namespace fuzz
