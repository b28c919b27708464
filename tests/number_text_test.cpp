/*
 * Checks the text that float and double values turn into, mostly through tables whose rows run in
 * a loop under a trace naming the row. The argument's type picks the overload, and with it the
 * precision: at most 6 significant digits for float, 15 for double. The tests cover layout,
 * rounding at exact halves, the buffer variant, the variant without a final blank, and values that
 * are not finite. Expected texts are compared whole, so blanks count.
 */
#include "textio/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "common/error_number.h"
#include "support/raised.h"

namespace {

using common::ErrorNumber;

struct PrintRow {
  const char* name;
  float single_value;
  const char* single_text;
  double double_value;
  const char* double_text;
};

// Each value in both precisions; the single column holds the float nearest to it.
const PrintRow kPrintRows[] = {
    {"one", 1.0f, " 1 ", 1.0, " 1 "},
    {"zero", 0.0f, " 0 ", 0.0, " 0 "},
    {"negative integer", -7.0f, "-7 ", -7.0, "-7 "},
    {"negative half, no leading zero", -0.5f, "-.5 ", -0.5, "-.5 "},
    {"two and a half", 2.5f, " 2.5 ", 2.5, " 2.5 "},
    {"rounded to P digits", 123456.7f, " 123457 ", 123456.7, " 123456.7 "},
    {"integer wider than P", 1234567.0f, " 1.23457E+06 ", 1234567.0, " 1234567 "},
    {"power of ten at P", 1000000.0f, " 1E+06 ", 1000000.0, " 1000000 "},
    {"small plain", 0.000123f, " .000123 ", 0.000123, " .000123 "},
    {"small beyond P places", 0.0001234f, " 1.234E-04 ", 0.0001234, " .0001234 "},
    {"very small", 1.5e-7f, " 1.5E-07 ", 1.5e-7, " .00000015 "},
    {"carry to a new digit", 9.999996f, " 10 ", 9.999996, " 9.999996 "},
    {"one third", 1.0f / 3.0f, " .333333 ", 1.0 / 3.0, " .333333333333333 "},
    {"two thirds", 2.0f / 3.0f, " .666667 ", 2.0 / 3.0, " .666666666666667 "},
    {"one thirtieth", 1.0f / 30.0f, " 3.33333E-02 ", 1.0 / 30.0, " 3.33333333333333D-002 "},
    {"ten to the fifteenth", 1e15f, " 1E+15 ", 1e15, " 1D+015 "},
    {"negative small", -0.000123456789012345f, "-1.23457E-04 ", -0.000123456789012345,
     "-1.23456789012345D-004 "},
    {"negative large", -2.5e20f, "-2.5E+20 ", -2.5e20, "-2.5D+020 "},
    {"negative zero", -0.0f, " 0 ", -0.0, " 0 "},
    {"float carry from 9.9999996", 9.9999996f, " 10 ", 9.9999996, " 9.9999996 "},
    {"largest exponents", 3.0e38f, " 3E+38 ", 1.5e300, " 1.5D+300 "},
    {"smallest exponents", 1e-45f, " 1.4013E-45 ", 5e-324, " 4.94065645841247D-324 "},
    {"largest plain integer", 999999.0f, " 999999 ", 999999999999999.0, " 999999999999999 "},
    {"smallest plain fraction", 0.000001f, " .000001 ", 1e-15, " .000000000000001 "},
};

TEST(PrintForm, TableRowsInBothPrecisions) {
  for (const PrintRow& row : kPrintRows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(textio::PrintForm(row.single_value), row.single_text) << "float";
    EXPECT_EQ(textio::PrintForm(row.double_value), row.double_text) << "double";
  }
}

TEST(PrintForm, BufferFormMatchesAndReturnsLength) {
  char buf[textio::kMaxNumberText];
  // The text is taken by the returned length, so the test relies on no terminating zero in the
  // buffer.
  const std::size_t n = textio::FormatPrintForm(-1.0 / 30.0, buf);
  EXPECT_EQ(std::string(buf, n), "-3.33333333333333D-002 ");
  // The call fills the buffer while the arguments are evaluated, before the string constructor
  // copies from it.
  EXPECT_EQ(std::string(buf, textio::FormatPrintForm(0.5f, buf)), " .5 ");
}

// The value is a double even for float rows; those values are exact in both types, so narrowing
// keeps the tie. For 1234567890123445 the sixteenth digit is a lone 5: rounding to even would end
// in 44, but the row expects 45.
struct TieRow {
  const char* name;
  double value;
  bool single;
  const char* text;
};

// Exact halfway values round up (printf would round some of them to even), and
// values a hair either side of halfway round on the exact next digit.
const TieRow kTieRows[] = {
    {"float exact tie rounds up", 100.0625, true, " 100.063 "},
    {"float tie with carry out of every digit", 999999.5, true, " 1E+06 "},
    {"float tie on an even digit", 0.5078125, true, " .507813 "},
    {"double exact tie on an even digit", 1234567890123445.0, false, " 1.23456789012345D+015 "},
    {"double exact tie on an odd digit", 1234567890123455.0, false, " 1.23456789012346D+015 "},
    {"double just below a tie", 1234567890123444.75, false, " 1.23456789012344D+015 "},
    {"double a hair below a tie", 0.1234567890123455, false, " .123456789012345 "},
    {"double guard reads 500, exact digit 4", 0.6839152710662465, false, " .683915271066246 "},
    {"double guard reads 500, exact digit 5", 0.4942265530934975, false, " .494226553093498 "},
};

TEST(PrintForm, TiesRoundHalfUpOnTheExactValue) {
  for (const TieRow& row : kTieRows) {
    SCOPED_TRACE(row.name);
    // The cast selects the float overload; without it every row would be printed with 15 digits.
    const std::string text = row.single ? textio::PrintForm(static_cast<float>(row.value))
                                        : textio::PrintForm(row.value);
    EXPECT_EQ(text, row.text);
  }
}

// Only the last blank goes; the leading one that stands in for a plus sign stays, so 1 gives " 1".
// Negative zero reads like zero, without a sign.
TEST(NumberToText, IsTheDoublePrintFormWithoutItsFinalBlank) {
  struct Row {
    double value;
    const char* text;
  };
  const Row rows[] = {{1.0, " 1"},       {12.0, " 12"},          {-3.0, "-3"},
                      {0.0, " 0"},       {-0.0, " 0"},           {1.0 / 3.0, " .333333333333333"},
                      {1e15, " 1D+015"}, {-2.5e-20, "-2.5D-020"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(textio::NumberToText(row.value), row.text);
  }
}

TEST(PrintForm, NonFiniteValueRaisesOverflow) {
  const double values[] = {std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::quiet_NaN()};
  for (const double v : values) {
    SCOPED_TRACE(v);
    EXPECT_EQ(support::Raised([&] { textio::PrintForm(v); }), ErrorNumber::Overflow);
    // Infinity and NaN survive the narrowing to float, so this overload meets a value that is not
    // finite too.
    EXPECT_EQ(support::Raised([&] { textio::PrintForm(static_cast<float>(v)); }),
              ErrorNumber::Overflow);
  }
}

}  // namespace
