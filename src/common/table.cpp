#include "common/table.h"

#include <fstream>
#include <limits>

namespace common {
namespace {

// The memory the system can still give without swapping or killing processes,
// from MemAvailable; when it cannot be read, no limit is assumed.
std::uint64_t AvailableBytes() {
  std::ifstream meminfo("/proc/meminfo");
  std::string key;
  std::uint64_t kib = 0;
  std::string unit;
  while (meminfo >> key >> kib >> unit) {
    if (key == "MemAvailable:") return kib * 1024;
  }
  return std::numeric_limits<std::uint64_t>::max();
}

}  // namespace

void CheckTableSize(std::uint64_t entries, std::uint64_t entry_bytes) {
  const std::uint64_t limit = 2147483647;
  if (entry_bytes != 0 && entries > limit / entry_bytes) Raise(ErrorNumber::SubscriptOutOfRange);
  const std::uint64_t bytes = entries * entry_bytes;
  // Small tables never ask the system; large ones must fit into what it can give,
  // so that a failed allocation is error 7 and never an out-of-memory kill.
  if (bytes >= (std::uint64_t{64} << 20) && bytes > AvailableBytes())
    Raise(ErrorNumber::OutOfMemory);
}

std::int32_t TableBound(long double bound) {
  const std::int32_t b = RoundToInt32(bound);
  if (b < 0) Raise(ErrorNumber::InvalidArgument);
  return b;
}

}  // namespace common
