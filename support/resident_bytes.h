#pragma once

// The resident set of this process, for checks that an operation touches no more
// memory than it must. Depends on no test framework.

#include <unistd.h>

#include <cstdint>
#include <fstream>

namespace support {

// The second figure of /proc/self/statm (pages in memory), in bytes; 0 when unknown.
inline std::uint64_t ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  std::uint64_t size = 0;
  std::uint64_t resident = 0;
  if (!(statm >> size >> resident)) return 0;
  return resident * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
}

}  // namespace support
