#pragma once

// The memory behind the tables: the guard that turns a table the system cannot
// give into error 7, and zeroed storage that the system gives on demand.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "common/error_number.h"

namespace common {

// The bytes an entry counts for in the 2^31 - 1 size limit: a text entry counts
// as its 4-byte descriptor, whatever its length.
template <class T>
constexpr std::uint64_t EntryBytes() {
  if constexpr (std::is_same_v<T, std::string>) {
    return 4;
  } else {
    return sizeof(T);
  }
}

// The bytes an entry really costs in memory once it has been written. A text
// entry is its slot (8 bytes), a std::string object (32 bytes here) in a heap
// block with its allocator's header (48 in all), and its place in the list of
// entries made (8): 64 bytes. Characters beyond the object's own small buffer
// come on top when a long text is stored.
template <class T>
constexpr std::uint64_t EntryCost() {
  if constexpr (std::is_same_v<T, std::string>) {
    return sizeof(void*) + 48 + sizeof(std::size_t);
  } else {
    return sizeof(T);
  }
}

// The memory the tables of this process may have in all: the system's available
// memory (MemAvailable) plus what the process holds already, since tables already
// touched are part of that; or, where it is less, the room under the memory limit
// of the process's control groups (a container, a systemd unit's MemoryMax) plus
// what the tables hold already. Unknown gives no limit.
std::uint64_t SystemMemoryFigure();

// Replaces the figure the guard compares with (a test sets it low) and returns the
// one it replaced; nullptr stands for the system's figure.
using MemoryFigure = std::uint64_t (*)();
MemoryFigure SetMemoryFigure(MemoryFigure figure);

// The bytes booked by the tables that exist now.
std::uint64_t BookedTableBytes();

// A booking of a table's full cost, held as long as the table lives. The guard
// counts every live table at its full cost whether or not its pages have been
// touched yet, so that filling the tables can never run the system out of memory:
// the run ends with error 7 instead of being killed.
class MemoryBooking {
 public:
  MemoryBooking() = default;
  ~MemoryBooking() { Release(); }
  // A copy of a table books its own memory.
  MemoryBooking(const MemoryBooking& other) { BookBytes(other.bytes_); }
  MemoryBooking& operator=(const MemoryBooking& other) {
    if (this != &other) BookBytes(other.bytes_);
    return *this;
  }
  MemoryBooking(MemoryBooking&& other) noexcept : bytes_(std::exchange(other.bytes_, 0)) {}
  MemoryBooking& operator=(MemoryBooking&& other) noexcept {
    if (this != &other) {
      Release();
      bytes_ = std::exchange(other.bytes_, 0);
    }
    return *this;
  }

  // Checks the size limit, then books `entries` entries costing `cost` bytes each:
  // over 2^31 - 1 counted bytes raises 9, more than the memory figure allows
  // (with every other live table) raises 7.
  void Book(std::uint64_t entries, std::uint64_t counted_bytes, std::uint64_t cost);
  void Release();

 private:
  void BookBytes(std::uint64_t bytes);

  std::uint64_t bytes_ = 0;
};

// Checks the size limit only: over 2^31 - 1 counted bytes raises 9.
void CheckTableSize(std::uint64_t entries, std::uint64_t entry_bytes);

// Entries all zero when created, from calloc, whose large blocks are fresh
// anonymous mappings: a page costs memory only once an entry on it is written,
// so a table sized by an absurd count costs nothing until records fill it.
template <class T>
class ZeroedEntries {
  static_assert(std::is_trivially_default_constructible_v<T> && std::is_trivially_destructible_v<T>,
                "plain entries only; text entries have their own kind below");

 public:
  ZeroedEntries() = default;
  ZeroedEntries(ZeroedEntries&&) noexcept = default;
  ZeroedEntries& operator=(ZeroedEntries&&) noexcept = default;
  ZeroedEntries(const ZeroedEntries& other) { *this = other; }
  ZeroedEntries& operator=(const ZeroedEntries& other) {
    if (this == &other) return *this;
    Allocate(other.count_);
    if (count_ != 0) std::memcpy(entries_.get(), other.entries_.get(), count_ * sizeof(T));
    return *this;
  }

  void Allocate(std::uint64_t count) {
    void* block = std::calloc(static_cast<std::size_t>(count), sizeof(T));
    if (block == nullptr && count != 0) Raise(ErrorNumber::OutOfMemory);
    entries_.reset(static_cast<T*>(block));
    count_ = static_cast<std::size_t>(count);
  }

  T& Entry(std::size_t index) { return entries_.get()[index]; }
  const T& Entry(std::size_t index) const { return entries_.get()[index]; }
  T* Data() { return entries_.get(); }
  const T* Data() const { return entries_.get(); }

 private:
  struct Free {
    void operator()(T* p) const { std::free(p); }
  };
  std::unique_ptr<T, Free> entries_;
  std::size_t count_ = 0;
};

// Text entries: a zeroed slot per entry (a null pointer is all-zero bytes here),
// and a string made only when an entry is first written, so untouched entries
// cost nothing here either. Reading an entry never written gives the empty text.
template <>
class ZeroedEntries<std::string> {
 public:
  ZeroedEntries() = default;
  ~ZeroedEntries() { Release(); }
  ZeroedEntries(ZeroedEntries&& other) noexcept { *this = std::move(other); }
  ZeroedEntries& operator=(ZeroedEntries&& other) noexcept {
    if (this == &other) return *this;
    Release();
    slots_ = std::move(other.slots_);
    made_ = std::exchange(other.made_, {});
    return *this;
  }
  ZeroedEntries(const ZeroedEntries& other) { *this = other; }
  ZeroedEntries& operator=(const ZeroedEntries& other) {
    if (this == &other) return *this;
    Release();
    slots_ = other.slots_;  // the pointers, replaced below by copies of their strings
    const std::vector<std::size_t> made = other.made_;
    for (const std::size_t index : made) slots_.Entry(index) = nullptr;
    for (const std::size_t index : made) Entry(index) = other.Entry(index);
    return *this;
  }

  void Allocate(std::uint64_t count) {
    Release();
    slots_.Allocate(count);
  }

  std::string& Entry(std::size_t index) {
    std::string*& slot = slots_.Entry(index);
    if (slot == nullptr) {
      made_.reserve(made_.size() + 1);  // may throw before the slot is taken
      slot = new std::string();
      made_.push_back(index);
    }
    return *slot;
  }
  const std::string& Entry(std::size_t index) const {
    static const std::string empty;
    const std::string* slot = slots_.Entry(index);
    return slot != nullptr ? *slot : empty;
  }

 private:
  void Release() {
    for (const std::size_t index : made_) delete std::exchange(slots_.Entry(index), nullptr);
    made_.clear();
  }

  ZeroedEntries<std::string*> slots_;
  std::vector<std::size_t> made_;  // the entries written, to free them at the end
};

}  // namespace common
