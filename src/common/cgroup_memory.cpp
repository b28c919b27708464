#include "common/cgroup_memory.h"

#include <algorithm>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>
#include <string_view>

namespace common {
namespace {

constexpr std::uint64_t kNoLimit = std::numeric_limits<std::uint64_t>::max();

// Version 1 writes "no limit" as the largest page-aligned 63-bit number.
constexpr std::uint64_t kVersion1NoLimit = std::uint64_t{1} << 62;

// The file's first word as a number; nothing when it is missing or not a number.
std::optional<std::uint64_t> NumberIn(const std::string& path) {
  std::ifstream in(path);
  std::uint64_t value = 0;
  if (!(in >> value)) return std::nullopt;
  return value;
}

// The value of `key` in a memory.stat file; 0 when it is missing.
std::uint64_t StatValue(const std::string& path, std::string_view key) {
  std::ifstream in(path);
  std::string name;
  std::uint64_t value = 0;
  while (in >> name >> value) {
    if (name == key) return value;
  }
  return 0;
}

struct Version {
  const char* limit;
  const char* usage;
  const char* file_cache;  // in memory.stat, tmpfs and shared memory included
  const char* shared;      // in memory.stat: tmpfs and shared memory
  std::uint64_t unlimited_from;
};
constexpr Version kVersion2{"memory.max", "memory.current", "file", "shmem", kNoLimit};
constexpr Version kVersion1{"memory.limit_in_bytes", "memory.usage_in_bytes", "total_cache",
                            "total_shmem", kVersion1NoLimit};

// The room under the limit of the group in `dir`; kNoLimit when it has none (a
// version 2 limit "max" is not a number). The file cache is taken back by the
// system before it kills anything, so it is room too; tmpfs and shared memory
// are not.
std::uint64_t GroupRoom(const std::string& dir, const Version& version) {
  const std::optional<std::uint64_t> limit = NumberIn(dir + "/" + version.limit);
  if (!limit || *limit >= version.unlimited_from) return kNoLimit;
  const std::uint64_t usage = NumberIn(dir + "/" + version.usage).value_or(0);
  const std::string stat = dir + "/memory.stat";
  const std::uint64_t file_cache = StatValue(stat, version.file_cache);
  const std::uint64_t cache = file_cache - std::min(StatValue(stat, version.shared), file_cache);
  const std::uint64_t used = usage - std::min(cache, usage);
  return *limit - std::min(used, *limit);
}

// The least room from the group at `root` + `path` up to `root` itself.
std::uint64_t RoomUpwards(const std::string& root, std::string path, const Version& version) {
  std::uint64_t room = kNoLimit;
  while (true) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    room = std::min(room, GroupRoom(root + (path == "/" ? "" : path), version));
    if (path.empty() || path == "/") return room;
    const std::size_t slash = path.rfind('/');
    path = slash == std::string::npos ? "/" : path.substr(0, std::max<std::size_t>(slash, 1));
  }
}

// Whether the comma-separated list of controllers names the memory controller.
bool NamesMemory(std::string_view controllers) {
  std::size_t start = 0;
  while (start <= controllers.size()) {
    const std::size_t comma = std::min(controllers.find(',', start), controllers.size());
    if (controllers.substr(start, comma - start) == "memory") return true;
    start = comma + 1;
  }
  return false;
}

}  // namespace

// Each line of /proc/self/cgroup is "id:controllers:path"; version 2 has the id 0
// and no controllers.
std::uint64_t CgroupRoomBytes(const CgroupFiles& files) {
  std::ifstream self(files.self);
  std::uint64_t room = kNoLimit;
  for (std::string line; std::getline(self, line);) {
    const std::size_t first = line.find(':');
    const std::size_t second = first == std::string::npos ? first : line.find(':', first + 1);
    if (second == std::string::npos) continue;
    const std::string_view controllers =
        std::string_view(line).substr(first + 1, second - first - 1);
    const std::string path = line.substr(second + 1);
    if (path.empty() || path.front() != '/') continue;
    if (line.compare(0, first, "0") == 0 && controllers.empty()) {
      room = std::min(room, RoomUpwards(files.unified_root, path, kVersion2));
    } else if (NamesMemory(controllers)) {
      room = std::min(room, RoomUpwards(files.memory_root, path, kVersion1));
    }
  }
  return room;
}

}  // namespace common
