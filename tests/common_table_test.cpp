#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "common/arithmetic.h"
#include "common/table.h"
#include "support/raised.h"
#include "support/resident_bytes.h"

namespace {

using common::ErrorNumber;
using support::Raised;

TEST(RoundToInt32, HalvesAwayFromZero) {
  struct Row {
    long double value;
    std::int32_t rounded;
  };
  const Row rows[] = {{2.5L, 3},
                      {-2.5L, -3},
                      {2.4999L, 2},
                      {0.5L, 1},
                      {-0.5L, -1},
                      {0.49L, 0},
                      {-0.0L, 0},
                      {2147483647.4L, 2147483647},
                      {-2147483648.4L, -2147483647 - 1}};
  for (const Row& row : rows) {
    SCOPED_TRACE(static_cast<double>(row.value));
    EXPECT_EQ(common::RoundToInt32(row.value), row.rounded);
  }
  EXPECT_EQ(Raised([] { common::RoundToInt32(2147483647.5L); }), ErrorNumber::Overflow);
  EXPECT_EQ(Raised([] { common::RoundToInt32(-2147483648.5L); }), ErrorNumber::Overflow);
}

TEST(CheckedArithmetic, StoresRoundOnceAndOverflowIsSix) {
  // 1 + 2^-24 + 2^-60 in extended rounds straight to the float above 1, where
  // rounding through double first would give exactly 1.
  const long double v = 1.0L + std::ldexp(1.0L, -24) + std::ldexp(1.0L, -60);
  EXPECT_EQ(common::StoreSingle(v), std::nextafter(1.0f, 2.0f));
  EXPECT_EQ(Raised([] { common::StoreSingle(1e39L); }), ErrorNumber::Overflow);
  EXPECT_EQ(Raised([] { common::StoreDouble(1e309L); }), ErrorNumber::Overflow);
  EXPECT_EQ(common::StoreSingle(1e-50L), 0.0f);  // underflow is not an error
}

TEST(CheckedArithmetic, DivisionByZeroIsElevenAndZeroByZeroFive) {
  EXPECT_EQ(Raised([] { common::Divide(1.0L, 0.0L); }), ErrorNumber::DivisionByZero);
  EXPECT_EQ(Raised([] { common::Divide(1.0L, -0.0L); }), ErrorNumber::DivisionByZero);
  EXPECT_EQ(Raised([] { common::Divide(0.0L, 0.0L); }), ErrorNumber::InvalidArgument);
  EXPECT_EQ(common::Divide(1.0L, 4.0L), 0.25L);
}

TEST(Table, CreateIndexAndErrors) {
  common::Table<float> t;
  t.Create(2.5L);  // bound 3: entries 0..3, all zero
  EXPECT_EQ(t.Bound(), 3);
  EXPECT_EQ(t(3), 0.0f);
  t.At(2.5L) = 7.0f;  // index 2.5 rounds to 3
  EXPECT_EQ(t(3), 7.0f);
  EXPECT_EQ(Raised([&] { t(4); }), ErrorNumber::SubscriptOutOfRange);
  EXPECT_EQ(Raised([&] { t(-1); }), ErrorNumber::SubscriptOutOfRange);
  EXPECT_EQ(Raised([&] { t.Create(1); }), ErrorNumber::TableCreatedTwice);

  common::Table<float> negative;
  EXPECT_EQ(Raised([&] { negative.Create(-0.5L); }), ErrorNumber::InvalidArgument);
  common::Table<float> zero;
  zero.Create(-0.4L);  // rounds to 0: only entry 0
  EXPECT_EQ(Raised([&] { zero(1); }), ErrorNumber::SubscriptOutOfRange);

  common::Table<std::string> text;
  text.Create(1);
  EXPECT_EQ(text(1), "");
}

TEST(Table2D, LayoutAndSizeLimit) {
  common::Table2D<double> s;
  s.Create(3, 2);
  s(2, 1) = 5.0;
  EXPECT_EQ(s.Slice(1)[2], 5.0);
  EXPECT_EQ(Raised([&] { s(4, 0); }), ErrorNumber::SubscriptOutOfRange);
  EXPECT_EQ(Raised([&] { s(0, 3); }), ErrorNumber::SubscriptOutOfRange);
  // Bounds 16382 give 16383^2 doubles = 2,147,221,512 bytes, the largest square
  // double table within 2^31 - 1 bytes; bounds 16383 give exactly 2^31 bytes: 9.
  EXPECT_NO_THROW(common::CheckTableSize(16383ull * 16383ull, 8));
  common::Table2D<double> big;
  EXPECT_EQ(Raised([&] { big.Create(16383, 16383); }), ErrorNumber::SubscriptOutOfRange);
}

// Sets the memory figure the guard compares with for one test.
class MemoryFigureScope {
 public:
  explicit MemoryFigureScope(common::MemoryFigure figure)
      : previous_(common::SetMemoryFigure(figure)) {}
  ~MemoryFigureScope() { common::SetMemoryFigure(previous_); }
  MemoryFigureScope(const MemoryFigureScope&) = delete;
  MemoryFigureScope& operator=(const MemoryFigureScope&) = delete;

 private:
  common::MemoryFigure previous_;
};

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;

// The guard books every live table at what its entries really cost (a text entry
// is a std::string object), against the figure; the 2^31 - 1 byte limit still
// counts a text entry as 4 bytes and comes first.
TEST(MemoryGuard, BooksRealCostOfEveryLiveTable) {
  const MemoryFigureScope figure([] { return 300 * kMiB; });
  const std::uint64_t base = common::BookedTableBytes();

  // 3,000,000 text entries: 12 MB by the size limit's count, 192 MB in memory
  // (64 bytes each once written: slot, string object in its heap block, list place).
  {
    const MemoryFigureScope low([] { return 80 * kMiB; });
    common::Table<std::string> text;
    EXPECT_EQ(Raised([&] { text.Create(2999999); }), ErrorNumber::OutOfMemory);
    EXPECT_FALSE(text.Created());
    common::Table<float> numbers;
    numbers.Create(2999999);  // 12 MB
    EXPECT_EQ(common::BookedTableBytes() - base, 12000000u);
  }
  EXPECT_EQ(common::BookedTableBytes(), base);

  // 2^29 - 1 text entries count 2^31 - 4 bytes: within the limit, so the memory
  // (34 GB) decides; one more entry reaches 2^31 bytes: 9, whatever the memory.
  common::Table<std::string> huge;
  EXPECT_EQ(Raised([&] { huge.Create(536870910); }), ErrorNumber::OutOfMemory);
  EXPECT_EQ(Raised([&] { huge.Create(536870911); }), ErrorNumber::SubscriptOutOfRange);

  // Three tables of 120 MB: the third takes the booked total past 300 MiB.
  {
    common::Table<float> a, b, c;
    a.Create(29999999);
    b.Create(29999999);
    EXPECT_EQ(Raised([&] { c.Create(29999999); }), ErrorNumber::OutOfMemory);
  }
  // Their bookings went with them: the same table fits again.
  common::Table<float> again;
  again.Create(29999999);

  // A copy books its own memory; a 2-D table books all its entries.
  common::Table2D<double> square;
  EXPECT_EQ(Raised([&] { square.Create(4999, 4999); }), ErrorNumber::OutOfMemory);  // 200 MB
  square.Create(999, 999);                                                          // 8 MB
  const common::Table2D<double> copy = square;
  EXPECT_EQ(common::BookedTableBytes() - base, 120000000u + 16000000u);
}

// A table is zeroed memory that the system gives page by page: creating one for
// 4e8 numbers (1.6 GB) or 1e8 texts (800 MB of slots) and writing two entries
// touches a few pages, not the whole table.
TEST(Table, CreationTouchesOnlyTheEntriesWritten) {
  const MemoryFigureScope figure([] { return std::uint64_t{1} << 40; });
  const std::uint64_t before = support::ResidentBytes();
  common::Table<float> t;
  t.Create(4e8L);
  t(1) = 1.0f;
  t(400000000) = 2.0f;
  EXPECT_EQ(t(2), 0.0f);
  EXPECT_EQ(t(399999999), 0.0f);
  EXPECT_EQ(t(400000000), 2.0f);
  common::Table<std::string> text;
  text.Create(1e8L);
  text(1) = "1111";
  text(100000000) = std::string(100, 'x');
  const common::Table<std::string>& read = text;
  EXPECT_EQ(read(2), "");
  EXPECT_EQ(read(1), "1111");
  EXPECT_EQ(read(100000000), std::string(100, 'x'));
  EXPECT_LT(support::ResidentBytes() - before, 64 * kMiB);

  // A copy holds copies of the texts written, and the empty text elsewhere.
  common::Table<std::string> small;
  small.Create(3);
  small(2) = "0110";
  const common::Table<std::string> copy = small;
  small(2) = "1001";
  EXPECT_EQ(copy(2), "0110");
  EXPECT_EQ(copy(1), "");
}

}  // namespace
