#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "common/arithmetic.h"
#include "common/table.h"
#include "support/raised.h"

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

}  // namespace
