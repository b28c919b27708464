#pragma once

// The memory that the control groups of this process leave to it: a container,
// or a systemd unit with MemoryMax, limits a run far below the system's memory,
// and a run that goes beyond the limit is killed without a word.

#include <cstdint>
#include <string>

namespace common {

// Where the control groups are read; a test points them at files of its own.
struct CgroupFiles {
  std::string self = "/proc/self/cgroup";             // the groups of this process
  std::string unified_root = "/sys/fs/cgroup";        // version 2 (memory.max)
  std::string memory_root = "/sys/fs/cgroup/memory";  // version 1 (memory.limit_in_bytes)
};

// The least room under a memory limit among the groups of this process, from its
// own group up to the root of each hierarchy: the limit less what the group uses,
// not counting its file cache (which the system takes back before it kills
// anything). UINT64_MAX when no group has a limit or none can be read.
std::uint64_t CgroupRoomBytes(const CgroupFiles& files = {});

}  // namespace common
