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

// The bytes an entry really costs in memory once it has been touched: a text
// entry is a std::string object (32 bytes here); characters beyond the object's
// own small buffer come on top when a long text is stored.
template <class T>
constexpr std::uint64_t EntryCost() {
  return sizeof(T);
}

// The memory the tables of this process may have in all: the system's available
// memory (MemAvailable) plus what the process holds already, since tables already
// touched are part of that. Unknown gives no limit.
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

// Entries all zero (or empty text) when created. Plain numbers come from calloc,
// whose large blocks are fresh anonymous mappings: a page costs memory only
// once an entry on it is written, so a table sized by an absurd count costs
// nothing until the records fill it. Text entries are constructed.
template <class T>
class ZeroedEntries {
  static constexpr bool kPlain =
      std::is_trivially_default_constructible_v<T> && std::is_trivially_destructible_v<T>;

 public:
  void Allocate(std::uint64_t count) {
    if constexpr (kPlain) {
      void* block = std::calloc(static_cast<std::size_t>(count), sizeof(T));
      if (block == nullptr && count != 0) Raise(ErrorNumber::OutOfMemory);
      plain_.reset(static_cast<T*>(block));
      count_ = static_cast<std::size_t>(count);
    } else {
      try {
        constructed_.assign(static_cast<std::size_t>(count), T{});
      } catch (const std::bad_alloc&) {
        Raise(ErrorNumber::OutOfMemory);
      }
    }
  }

  ZeroedEntries() = default;
  ZeroedEntries(ZeroedEntries&&) noexcept = default;
  ZeroedEntries& operator=(ZeroedEntries&&) noexcept = default;
  ZeroedEntries(const ZeroedEntries& other) { *this = other; }
  ZeroedEntries& operator=(const ZeroedEntries& other) {
    if (this == &other) return *this;
    if constexpr (kPlain) {
      Allocate(other.count_);
      if (count_ != 0) std::memcpy(plain_.get(), other.plain_.get(), count_ * sizeof(T));
    } else {
      constructed_ = other.constructed_;
    }
    return *this;
  }

  T* Data() {
    if constexpr (kPlain) {
      return plain_.get();
    } else {
      return constructed_.data();
    }
  }
  const T* Data() const { return const_cast<ZeroedEntries*>(this)->Data(); }

 private:
  struct Free {
    void operator()(T* p) const { std::free(p); }
  };
  std::unique_ptr<T, Free> plain_;
  std::size_t count_ = 0;
  std::vector<T> constructed_;
};

}  // namespace common
