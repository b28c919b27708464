// The room under a control group's memory limit, read from fabricated group
// files: version 2 (memory.max) and version 1 (memory.limit_in_bytes), limits on
// the own group or on one above it, and the file cache counted as room.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "common/cgroup_memory.h"
#include "support/scratch_directory.h"

namespace common {
namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
// The result expected where no limit applies. It differs from 0, which stands for a limit that is
// already used up.
constexpr std::uint64_t kNone = std::numeric_limits<std::uint64_t>::max();

// One fabricated group file. The path starts with v2/ or v1/, which picks the hierarchy, and goes
// on with the group path that the case's self lines name, so the two must agree.
struct File {
  std::string path;  // below the scratch folder
  std::string text;
};

struct Case {
  const char* name;
  std::string self;  // the lines of /proc/self/cgroup
  std::vector<File> files;
  // In bytes: the least room over the groups from the own one up to the root, or kNone.
  std::uint64_t room;
};

// The text of a limit or usage file, a byte count and a line end: Bytes(150) gives "157286400\n".
std::string Bytes(std::uint64_t mib) { return std::to_string(mib * kMiB) + "\n"; }

TEST(CgroupRoom, LimitLessUseWithoutTheFileCacheUpToTheRoot) {
  // 2^63 - 4096, the figure version 1 shows for a group without a limit. It has to be read as no
  // limit, not as a huge room less the use.
  const std::string v1_unlimited = "9223372036854771712\n";
  // Room is the limit less the use that is not file cache, with shmem taken out of the cache
  // first. The second case gives 100 - (50 - (30 - 20)) = 60 MiB. Without a memory.stat no cache
  // is counted, as in 64 - 24 = 40. In version 1 total_cache counts, not cache: 150 - (70 - 20) =
  // 100.
  const Case cases[] = {
      {"version 2, limit on the own group: 150 less 40 used of which 10 file cache",
       "0::/box/run\n",
       {{"v2/box/run/memory.max", Bytes(150)},
        {"v2/box/run/memory.current", Bytes(40)},
        {"v2/box/run/memory.stat",
         "anon 31457280\nfile " + std::to_string(10 * kMiB) + "\nshmem 0\n"}},
       120 * kMiB},
      {"version 2, tmpfs and shared memory are not room",
       "0::/box\n",
       {{"v2/box/memory.max", Bytes(100)},
        {"v2/box/memory.current", Bytes(50)},
        {"v2/box/memory.stat",
         "file " + std::to_string(30 * kMiB) + "\nshmem " + std::to_string(20 * kMiB) + "\n"}},
       60 * kMiB},
      {"version 2, the own group unlimited, the one above limited",
       "0::/slice/unit\n",
       {{"v2/slice/unit/memory.max", "max\n"},
        {"v2/slice/unit/memory.current", Bytes(10)},
        {"v2/slice/memory.max", Bytes(64)},
        {"v2/slice/memory.current", Bytes(24)}},
       40 * kMiB},
      {"version 2, the least room of two limits",
       "0::/a/b\n",
       {{"v2/a/b/memory.max", Bytes(500)},
        {"v2/a/b/memory.current", Bytes(100)},
        {"v2/a/memory.max", Bytes(300)},
        {"v2/a/memory.current", Bytes(250)}},
       50 * kMiB},
      {"version 2, no limit anywhere",
       "0::/a\n",
       {{"v2/a/memory.max", "max\n"}, {"v2/a/memory.current", Bytes(10)}},
       kNone},
      {"version 2, use beyond the limit leaves no room",
       "0::/a\n",
       {{"v2/a/memory.max", Bytes(10)}, {"v2/a/memory.current", Bytes(12)}},
       0},
      {"version 2, in the root group (a container's namespace)",
       "0::/\n",
       {{"v2/memory.max", Bytes(200)}, {"v2/memory.current", Bytes(20)}},
       180 * kMiB},
      {"version 1, the memory controller among others",
       "4:cpu,memory:/docker/abc\n3:cpuset:/\n0::/\n",
       {{"v1/docker/abc/memory.limit_in_bytes", Bytes(150)},
        {"v1/docker/abc/memory.usage_in_bytes", Bytes(70)},
        {"v1/docker/abc/memory.stat",
         "cache 99\ntotal_cache " + std::to_string(20 * kMiB) + "\ntotal_shmem 0\n"},
        {"v1/docker/memory.limit_in_bytes", v1_unlimited},
        {"v1/memory.limit_in_bytes", v1_unlimited}},
       100 * kMiB},
      {"version 1, unlimited",
       "4:memory:/x\n",
       {{"v1/x/memory.limit_in_bytes", v1_unlimited}, {"v1/x/memory.usage_in_bytes", Bytes(5)}},
       kNone},
      {"version 1 and version 2 both limited: the less room",
       "5:memory:/x\n0::/y\n",
       {{"v1/x/memory.limit_in_bytes", Bytes(90)},
        {"v1/x/memory.usage_in_bytes", Bytes(10)},
        {"v2/y/memory.max", Bytes(70)},
        {"v2/y/memory.current", Bytes(10)}},
       60 * kMiB},
      {"a memory controller named only by a longer name is not it",
       "4:memorycg:/x\n",
       {{"v1/x/memory.limit_in_bytes", Bytes(10)}},
       kNone},
      {"groups whose files cannot be read", "0::/gone\n4:memory:/gone\n", {}, kNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Made anew for each case, because cases reuse groups such as /a and /x with other limits, and
    // a file left behind would change the next result.
    const support::ScratchDirectory scratch("cgroup-room");
    // Read only once scratch exists, as the group files are to lie below its folder.
    const fs::path here = fs::current_path();
    for (const File& file : c.files) {
      fs::create_directories((here / file.path).parent_path());
      // The temporary stream closes at the end of the statement, so the text is on disk before
      // CgroupRoomBytes reads it.
      std::ofstream(here / file.path) << file.text;
    }
    std::ofstream(here / "self") << c.self;
    CgroupFiles files;
    files.self = (here / "self").string();
    files.unified_root = (here / "v2").string();
    files.memory_root = (here / "v1").string();
    EXPECT_EQ(CgroupRoomBytes(files), c.room);
  }
}

// Without the self file no group is known, and the result must be kNone rather than 0 or an error.
TEST(CgroupRoom, NoGroupFileMeansNoLimit) {
  CgroupFiles files;
  files.self = "/nonexistent/cgroup";
  EXPECT_EQ(CgroupRoomBytes(files), kNone);
}

}  // namespace
}  // namespace common
