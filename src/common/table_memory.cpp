#include "common/table_memory.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <limits>

#include "common/cgroup_memory.h"

namespace common {
namespace {

constexpr std::uint64_t kSizeLimit = 2147483647;  // 2^31 - 1 counted bytes

// The figure is read once for every 64 MiB of growth of the booked total: small
// tables never ask the system, and no table can grow the total by more than that
// without a look.
constexpr std::uint64_t kLookEvery = std::uint64_t{64} << 20;

// The booked total and the figure are the process's, as the memory is: every
// table of every phase draws on the same memory.
std::atomic<std::uint64_t>& Booked() {
  static std::atomic<std::uint64_t> booked{0};
  return booked;
}

std::atomic<MemoryFigure>& Figure() {
  static std::atomic<MemoryFigure> figure{nullptr};
  return figure;
}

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

// The resident set of this process: the second figure of /proc/self/statm, in pages.
std::uint64_t ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  std::uint64_t size = 0;
  std::uint64_t resident = 0;
  if (!(statm >> size >> resident)) return 0;
  return resident * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
}

// The resident set when the first table was booked: the program, its libraries
// and its console, which no table holds.
std::uint64_t ResidentBeforeTables() {
  static const std::uint64_t resident = ResidentBytes();
  return resident;
}

std::uint64_t CurrentFigure() {
  const MemoryFigure figure = Figure().load();
  return figure != nullptr ? figure() : SystemMemoryFigure();
}

}  // namespace

// A control group's room already leaves out everything the process holds; the
// tables may have it and what they hold themselves, at most all that is booked
// and at most all the process has gained since the first table.
std::uint64_t SystemMemoryFigure() {
  constexpr std::uint64_t kUnknown = std::numeric_limits<std::uint64_t>::max();
  const std::uint64_t available = AvailableBytes();
  const std::uint64_t room = CgroupRoomBytes();
  if (available == kUnknown && room == kUnknown) return kUnknown;
  const std::uint64_t resident = ResidentBytes();
  const std::uint64_t system = available == kUnknown ? kUnknown : available + resident;
  if (room == kUnknown) return system;
  const std::uint64_t gained = resident - std::min(ResidentBeforeTables(), resident);
  return std::min(system, room + std::min(gained, BookedTableBytes()));
}

MemoryFigure SetMemoryFigure(MemoryFigure figure) { return Figure().exchange(figure); }

std::uint64_t BookedTableBytes() { return Booked().load(); }

void CheckTableSize(std::uint64_t entries, std::uint64_t entry_bytes) {
  if (entry_bytes != 0 && entries > kSizeLimit / entry_bytes)
    Raise(ErrorNumber::SubscriptOutOfRange);
}

// A text table of 10^8 entries counts 400 MB for the size limit and books 3.2 GB:
// with a figure of 2 GB it raises 7 before anything is allocated.
void MemoryBooking::Book(std::uint64_t entries, std::uint64_t counted_bytes, std::uint64_t cost) {
  CheckTableSize(entries, counted_bytes);
  BookBytes(entries * cost);  // at most 2^31 entries of a small type
}

void MemoryBooking::BookBytes(std::uint64_t bytes) {
  Release();
  ResidentBeforeTables();
  const std::uint64_t before = Booked().load();
  const std::uint64_t after = before + bytes;
  if ((bytes >= kLookEvery || after / kLookEvery != before / kLookEvery) && after > CurrentFigure())
    Raise(ErrorNumber::OutOfMemory);
  Booked() += bytes;
  bytes_ = bytes;
}

void MemoryBooking::Release() {
  Booked() -= bytes_;
  bytes_ = 0;
}

}  // namespace common
