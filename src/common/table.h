#pragma once

// Tables as the analysis uses them: created once with an upper bound B, holding
// the entries 0..B, every entry zero (or empty text) when created. Indices from
// floating-point values are rounded to 32-bit integers, halves away from zero.

#include <cstddef>
#include <cstdint>

#include "common/arithmetic.h"
#include "common/error_number.h"
#include "common/table_memory.h"

namespace common {

// Rounds a floating-point table bound; a negative bound raises 5.
std::int32_t TableBound(long double bound);

// Books the memory of a table of `count` entries and allocates them zeroed.
template <class T>
void AllocateEntries(MemoryBooking& booking, ZeroedEntries<T>& entries, std::uint64_t count) {
  booking.Book(count, EntryBytes<T>(), EntryCost<T>());
  try {
    entries.Allocate(count);
  } catch (...) {
    booking.Release();
    throw;
  }
}

template <class T>
class Table {
 public:
  bool Created() const { return bound_ >= 0; }
  std::int32_t Bound() const { return bound_; }

  // Creates the table with entries 0..bound: twice raises 10, a negative bound 5.
  void Create(long double bound) {
    if (Created()) Raise(ErrorNumber::TableCreatedTwice);
    const std::int32_t b = TableBound(bound);
    AllocateEntries(booking_, entries_, static_cast<std::uint64_t>(b) + 1);
    bound_ = b;
  }

  T& operator()(std::int32_t index) { return entries_.Entry(Checked(index)); }
  const T& operator()(std::int32_t index) const { return entries_.Entry(Checked(index)); }

  // The entry at a floating-point index, rounded halves away from zero.
  T& At(long double index) { return (*this)(RoundToInt32(index)); }
  const T& At(long double index) const { return (*this)(RoundToInt32(index)); }

  T* Data() { return entries_.Data(); }
  const T* Data() const { return entries_.Data(); }

 private:
  std::size_t Checked(std::int32_t index) const {
    if (index < 0 || index > bound_) Raise(ErrorNumber::SubscriptOutOfRange);
    return static_cast<std::size_t>(index);
  }

  MemoryBooking booking_;
  ZeroedEntries<T> entries_;
  std::int32_t bound_ = -1;
};

// A two-subscript table (i, j), i in 0..B1, j in 0..B2. The entries (0..B1, j)
// of one second subscript j lie next to each other in memory: Slice(j) points to
// (0, j), so loops that run over the first subscript are plain and contiguous.
template <class T>
class Table2D {
 public:
  bool Created() const { return bound1_ >= 0; }
  std::int32_t Bound1() const { return bound1_; }
  std::int32_t Bound2() const { return bound2_; }

  void Create(long double bound1, long double bound2) {
    if (Created()) Raise(ErrorNumber::TableCreatedTwice);
    const std::int32_t b1 = TableBound(bound1);
    const std::int32_t b2 = TableBound(bound2);
    const std::uint64_t count =
        (static_cast<std::uint64_t>(b1) + 1) * (static_cast<std::uint64_t>(b2) + 1);
    AllocateEntries(booking_, entries_, count);
    bound1_ = b1;
    bound2_ = b2;
    stride_ = static_cast<std::size_t>(b1) + 1;
  }

  T& operator()(std::int32_t i, std::int32_t j) { return entries_.Entry(Checked(i, j)); }
  const T& operator()(std::int32_t i, std::int32_t j) const {
    return entries_.Entry(Checked(i, j));
  }

  T& At(long double i, long double j) { return (*this)(RoundToInt32(i), RoundToInt32(j)); }

  // Unchecked contiguous access for hot loops: Slice(j)[i] is entry (i, j).
  T* Slice(std::int32_t j) { return entries_.Data() + static_cast<std::size_t>(j) * stride_; }
  const T* Slice(std::int32_t j) const {
    return entries_.Data() + static_cast<std::size_t>(j) * stride_;
  }

 private:
  std::size_t Checked(std::int32_t i, std::int32_t j) const {
    if (i < 0 || i > bound1_ || j < 0 || j > bound2_) Raise(ErrorNumber::SubscriptOutOfRange);
    return static_cast<std::size_t>(j) * stride_ + static_cast<std::size_t>(i);
  }

  MemoryBooking booking_;
  ZeroedEntries<T> entries_;
  std::int32_t bound1_ = -1;
  std::int32_t bound2_ = -1;
  std::size_t stride_ = 0;
};

}  // namespace common
