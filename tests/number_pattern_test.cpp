/*
 * Checks, character for character, the text that number patterns give for a value, covering
 * exponent fields, fixed-point fields, literal text, tabs and errors. Most cases sit in tables
 * that pair an input with its exact expected string, and a loop formats each row under a trace
 * that names it. A pattern is either built once and appended with repeatedly, or passed to a
 * one-call formatter. Append adds to the end of its string, so a string used again must be cleared
 * first. The argument's type matters too: a double gives the exponent letter D, a float gives E.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <span>
#include <string>

#include "common/error_number.h"
#include "support/raised.h"
#include "textio/number_text.h"

namespace {

using common::ErrorNumber;

// One value under one pattern and the text it gives.
struct ShapeRow {
  const char* pattern;
  // Held as a double, so expected exponents in these rows carry the letter D. A single-precision
  // case needs a direct call with a float argument.
  double value;
  const char* text;
};

void ExpectShapes(std::span<const ShapeRow> rows) {
  for (const ShapeRow& row : rows) {
    SCOPED_TRACE(row.pattern);
    EXPECT_EQ(textio::FormatWithPattern(row.pattern, row.value), row.text);
  }
}

struct ExponentRow {
  const char* name;
  double value;
  const char* wide;    // "##.####^^^^"
  const char* narrow;  // "##.##^^^^"
};

// The two fields round independently from the value itself. 1.1249996 shows 1.1250 in the wide
// field but 1.12 in the narrow one, because its third decimal is 4; rounding the wide text again
// would give 1.13. A carry can also lengthen the exponent: 9.99994e99 becomes 1.00D+100 with two
// decimals, which four carets cannot hold, so "%" goes in front.
const ExponentRow kExponentRows[] = {
    {"rounded down", 12345.678, " 1.2346D+04", " 1.23D+04"},
    {"negative, small", -0.00123456, "-1.2346D-03", "-1.23D-03"},
    {"zero", 0.0, " 0.0000D+00", " 0.00D+00"},
    {"negative zero", -0.0, " 0.0000D+00", " 0.00D+00"},
    {"integer", 5.0, " 5.0000D+00", " 5.00D+00"},
    {"carry out of the first digit", 99999.5, " 1.0000D+05", " 1.00D+05"},
    {"modulus", 21000000.0, " 2.1000D+07", " 2.10D+07"},
    {"carry only in the shorter field", 9.996, " 9.9960D+00", " 1.00D+01"},
    {"three-digit negative exponent", 1e-120, "% 1.0000D-120", "% 1.00D-120"},
    {"three-digit positive exponent", -1.5e200, "%-1.5000D+200", "%-1.50D+200"},
    {"largest two-digit exponent", 9.99994e99, " 9.9999D+99", "% 1.00D+100"},
    {"exact tie rounds up", 1.125, " 1.1250D+00", " 1.13D+00"},
    {"guard 500 from a value just below the tie", 1.1249996, " 1.1250D+00", " 1.12D+00"},
    {"guard 500 from a value just above the tie", 1.1250004, " 1.1250D+00", " 1.13D+00"},
    {"guard 499", 1.1249994, " 1.1250D+00", " 1.12D+00"},
    {"carry already made by the guard digits", 0.99999999, " 1.0000D+00", " 1.00D+00"},
    {"subnormal", 5e-324, "% 4.9407D-324", "% 4.94D-324"},
};

TEST(ExponentPattern, TableRowsInDoublePrecision) {
  const textio::NumberPattern wide("##.####^^^^");
  const textio::NumberPattern narrow("##.##^^^^");
  for (const ExponentRow& row : kExponentRows) {
    SCOPED_TRACE(row.name);
    std::string out;
    wide.Append(row.value, out);
    EXPECT_EQ(out, row.wide);
    // Without this the narrow text would follow the wide text in the same string and the second
    // comparison would fail.
    out.clear();
    narrow.Append(row.value, out);
    EXPECT_EQ(out, row.narrow);
  }
}

TEST(ExponentPattern, SingleValuesTakeTheLetterE) {
  EXPECT_EQ(textio::FormatWithPattern("##.####^^^^", 1.5f), " 1.5000E+00");
  // The f suffix is what selects single precision here; the minus sign of the zero must not show.
  EXPECT_EQ(textio::FormatWithPattern("##.##^^^^", -0.0f), " 0.00E+00");
  // 100.0625 is exact in single precision: the tie rounds up.
  EXPECT_EQ(textio::FormatWithPattern("##.#####^^^^", 100.0625f), " 1.00063E+02");
}

TEST(ExponentPattern, OtherFieldShapes) {
  // The sign uses up one position before the point, and the digits that remain fix the exponent.
  // 0.125 under "#.##^^^^" has no integer digit left, so .125 is a tie that becomes .13 with
  // exponent 0. 125 under "###^^^^" keeps two digits, so 12.5 becomes 13 with exponent 1.
  const ShapeRow rows[] = {
      {"###.##^^^^", 12345.678, " 12.35D+03"},  // b - 1 digits before the point
      {"###.##^^^^", 0.0, "  0.00D+00"},        // zero: b - 2 blanks, one digit
      {"#.##^^^^", 0.125, " .13D+00"},
      {"#.##^^^^", 0.0, " .00D+00"},
      {"###^^^^", 125.0, " 13D+01"},    // no point in the field
      {"+#.##^^^^", 2.5, "+2.50D+00"},  // "+" is the sign position
      {"+#.##^^^^", -2.5, "-2.50D+00"},
      {"##.##^^^^^", 1e-120, " 1.00D-120"},  // three exponent digits, no "%"
      {"##.##^^^^^", 2.0, " 2.00D+000"},
  };
  ExpectShapes(rows);
}

struct FixedRow {
  const char* name;
  double value;
  const char* text;
};

// The field has four positions before the point and the sign needs one of them. 9999.9994 rounds
// to 9999.999 and fits; 9999.9996 would round to 10000.000, so the output is "%" and the value
// unrounded. The sign is taken before rounding: -0.0001 gives -0.000, while negative zero gives
// 0.000.
const FixedRow kFixedRows[] = {
    {"rounded up", 123.4567, " 123.457"},
    {"four integer digits", 1234.5678, "1234.568"},
    {"leading zero", 0.0123, "   0.012"},
    {"zero", 0.0, "   0.000"},
    {"negative zero", -0.0, "   0.000"},
    {"rounds to zero", 0.0004, "   0.000"},
    {"below the halfway digit", 0.00049, "   0.000"},
    {"above the halfway digit", 0.0006, "   0.001"},
    {"carry into the integer part", 9.9996, "  10.000"},
    {"negative", -12.5, " -12.500"},
    {"negative rounding to zero keeps its sign", -0.0001, "  -0.000"},
    {"just fits", 9999.9994, "9999.999"},
    {"overflow after rounding", 9999.9996, "% 9999.9996"},
    {"overflow before rounding", 12345.6, "% 12345.6"},
    {"sign takes a position", -1234.5, "%-1234.5"},
    {"negative that fits", -999.9994, "-999.999"},
    {"exact tie rounds up", 0.0625, "   0.063"},
    {"guard 500 from a value just below the tie", 0.0624996, "   0.062"},
    {"guard 500 from a value just above the tie", 0.0625004, "   0.063"},
    {"huge value", 1e300, "% 1D+300"},
};

TEST(FixedPattern, TableRowsInDoublePrecision) {
  const textio::NumberPattern pattern("####.###");
  for (const FixedRow& row : kFixedRows) {
    SCOPED_TRACE(row.name);
    std::string out;
    pattern.Append(row.value, out);
    EXPECT_EQ(out, row.text);
  }
}

TEST(FixedPattern, SingleValueOverflowUsesTheSinglePrintForm) {
  EXPECT_EQ(textio::FormatWithPattern("####.###", 12345.6f), "% 12345.6");
  // Seven integer digits cannot fit in four positions, and the text after "%" then has six
  // significant digits and the letter E.
  EXPECT_EQ(textio::FormatWithPattern("####.###", 1234567.0f), "% 1.23457E+06");
  EXPECT_EQ(textio::FormatWithPattern("####.###", 2.5f), "   2.500");
}

TEST(FixedPattern, OtherFieldShapes) {
  // The zero before the point is dropped when its position is needed: -0.5 under "#.##" gives
  // -.50. With ".##" there is no position for the sign at all, so -0.125 overflows and appears
  // unrounded after "%". The two asterisks count as positions as well as fill: "**##.##" has four
  // before the point, and 1.5 fills three of them with "*".
  const ShapeRow rows[] = {
      {"#", 0.5, "1"},  // a tie rounds up, and no point is written
      {"#", 2.5, "3"},
      {"###", 41.4, " 41"},
      {".##", 0.125, ".13"},      // no position for the "0"
      {".##", -0.125, "%-.125"},  // and none for the sign
      {"#.##", -0.5, "-.50"},
      {"#", -0.4, "%-.4"},       // no position left for any digit
      {"+##.#", 1.25, " +1.3"},  // "+" marks zero and above
      {"+##.#", -1.25, " -1.3"},
      {"+##.#", 0.0, " +0.0"},
      {"**##.##", 1.5, "***1.50"},  // "**" fills with asterisks
      {"##.", 7.6, " 8."},
  };
  ExpectShapes(rows);
}

// Fields wider than a double's 17 digits show its exact expansion:
// 0.1 is held as 0.1000000000000000055511151231257827021181583404541015625.
TEST(PatternWideFields, ShowTheExactDecimalExpansion) {
  const std::string fraction(50, '#');
  EXPECT_EQ(textio::FormatWithPattern("#." + fraction, 0.1),
            "0.10000000000000000555111512312578270211815834045410");
  EXPECT_EQ(textio::FormatWithPattern("##." + std::string(20, '#') + "^^^^", 0.1),
            " 1.00000000000000005551D-01");
  // The expansion has 54 digits after the first, so the last six of the 60 positions are zeros.
  EXPECT_EQ(textio::FormatWithPattern("##." + std::string(60, '#') + "^^^^", 0.1),
            " 1.000000000000000055511151231257827021181583404541015625000000D-01");
  // The double nearest to 1e30 has 31 digits, which leaves nine blanks in a field of 40.
  EXPECT_EQ(textio::FormatWithPattern(std::string(40, '#'), 1e30),
            "         1000000000000000019884624838656");
}

// The report patterns put Shift-JIS text in front of the field: Ｎ is 82 6D, ＝ is
// 81 81, Ｍ is 82 6C and the half-width ･ is the single byte A5.
TEST(PatternLiteral, ReportPatternsCopyTheirShiftJisText) {
  const textio::NumberPattern axial("   \x82\x6d[t]\x81\x81##.####^^^^");      // "   Ｎ[t]＝"
  const textio::NumberPattern moment("\x82\x6ct[t\xa5m]\x81\x81##.####^^^^");  // "Ｍt[t･m]＝"
  std::string out;
  axial.Append(-3.5, out);
  EXPECT_EQ(out, "   \x82\x6d[t]\x81\x81-3.5000D+00");
  out.clear();
  moment.Append(4.8765, out);
  EXPECT_EQ(out, "\x82\x6ct[t\xa5m]\x81\x81 4.8765D+00");
}

// A zero's sign never shows: the text decides the sign by x < 0, so -0 writes
// as +0 under every pattern the program uses, in both precisions (the solver's
// exchanges can leave -0 where the plain elimination leaves +0).
TEST(PatternNegativeZero, WritesAsZeroUnderEveryPatternOfTheProgram) {
  struct Row {
    const char* pattern;
    const char* double_text;
    const char* single_text;
  };
  const Row rows[] = {
      {"##.####^^^^", " 0.0000D+00", " 0.0000E+00"},
      {"##.##^^^^", " 0.00D+00", " 0.00E+00"},
      {"####.###", "   0.000", "   0.000"},
      {"   \x82\x6d[t]\x81\x81##.####^^^^", "   \x82\x6d[t]\x81\x81 0.0000D+00",
       "   \x82\x6d[t]\x81\x81 0.0000E+00"},
      {"\x82\x6cz[t\xa5m]\x81\x81##.####^^^^", "\x82\x6cz[t\xa5m]\x81\x81 0.0000D+00",
       "\x82\x6cz[t\xa5m]\x81\x81 0.0000E+00"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.pattern);
    // Negative zero compares equal to zero, so only the written text can reveal a stray sign. Both
    // zeros are held to the same expected string in each precision.
    EXPECT_EQ(textio::FormatWithPattern(row.pattern, -0.0), row.double_text);
    EXPECT_EQ(textio::FormatWithPattern(row.pattern, 0.0), row.double_text);
    EXPECT_EQ(textio::FormatWithPattern(row.pattern, -0.0f), row.single_text);
    EXPECT_EQ(textio::FormatWithPattern(row.pattern, 0.0f), row.single_text);
  }
}

TEST(PatternLiteral, LiteralTextIsCopiedByteForByte) {
  struct Row {
    const char* name;
    const char* pattern;
    const char* text;
  };
  // The value is 2.5 throughout, so differences come from the pattern. "_###.#" loses its first
  // "#" to the literal text and leaves the field "##.#". "v.##" has no position for the 2, hence
  // the "%". One expected string is split in two because a hex escape takes in all hex digits
  // after it: the 2 of "2.5" would otherwise join \x40.
  const Row rows[] = {
      // "　" is 81 40: its second byte is "@", which would start a string field.
      {"trail byte @", "\x81\x40##.#", "\x81\x40 2.5"},
      // "ソ" is 83 5C: its second byte and the next "\" would form a string field.
      {"trail byte backslash", "\x83\x5c\\##.#", "\x83\x5c\\ 2.5"},
      {"underscore makes # literal", "_###.#", "# 2.5"},
      {"underscore before underscore", "a__b#.#", "a_b2.5"},
      {"underscore before a lead byte", "_\x81\x40#.#",
       "\x81\x40"
       "2.5"},
      {"lone characters that start no field", "+ . * \\ ^#.#", "+ . * \\ ^2.5"},
      {"text after the field", "x=##.# m", "x= 2.5 m"},
      {"text after stops at the next field", "##.#, ##.#", " 2.5, "},
      {"final underscore stays", "#.#_", "2.5_"},
      {"field starting at .#", "v.##", "v% 2.5"},
      {"field starting at +#", "v+#.#", "v+2.5"},
      {"field starting at **", "v**.#", "v*2.5"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(textio::FormatWithPattern(row.pattern, 2.5), row.text);
  }
}

TEST(PatternLiteral, TabsExpandToTheNextMultipleOfEightColumns) {
  struct Row {
    const char* name;
    const char* pattern;
    // Zero-based column at which the pattern's text starts. From column 3, "a" ends at column 4
    // and the tab adds four blanks to reach 8. At column 8 a tab adds a full eight, and a
    // double-byte character counts as two columns.
    std::size_t column;
    const char* text;
  };
  const Row rows[] = {
      {"from the start of the line", "a\t#", 0, "a       3"},
      {"from a later column", "a\t#", 3, "a    3"},
      {"at a multiple of eight", "\t#", 8, "        3"},
      {"after the field", "#\t|", 5, "3  |"},
      {"after a double-byte character", "\x82\x6d\t#", 0, "\x82\x6d      3"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const textio::NumberPattern pattern(row.pattern);
    std::string out = "prefix";  // what is already in out does not count
    pattern.Append(2.5, out, row.column);
    EXPECT_EQ(out, std::string("prefix") + row.text);
  }
}

TEST(PatternErrors, BadPatternsRaiseTheirNumbers) {
  struct Row {
    const char* name;
    const char* pattern;
    ErrorNumber number;
  };
  // The first field found decides the error. "&##.#" is a type mismatch although a number field
  // follows, while a pattern with no field at all is an invalid argument. An escaped "#" or an "@"
  // that is a trail byte does not count as a field.
  const Row rows[] = {
      {"empty", "", ErrorNumber::InvalidArgument},
      {"text only", "abc", ErrorNumber::InvalidArgument},
      {"escaped field character", "x_#", ErrorNumber::InvalidArgument},
      {"field character as a trail byte", "\x81\x40", ErrorNumber::InvalidArgument},
      {"first character field", "!", ErrorNumber::TypeMismatch},
      {"whole string field", "a&b", ErrorNumber::TypeMismatch},
      {"variable-length field", "@", ErrorNumber::TypeMismatch},
      {"fixed-length string field", "\\  \\", ErrorNumber::TypeMismatch},
      {"string field before a number field", "&##.#", ErrorNumber::TypeMismatch},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Construction alone must raise the error, before any value is given.
    EXPECT_EQ(support::Raised([&] { textio::NumberPattern pattern(row.pattern); }), row.number);
  }
}

TEST(PatternErrors, NonFiniteValueRaisesOverflowAndWritesNothing) {
  // The literal "x" in front matters: if it were copied before the value was checked, out would
  // end as "keptx".
  const textio::NumberPattern patterns[] = {textio::NumberPattern("x##.##^^^^"),
                                            textio::NumberPattern("x####.###")};
  const double values[] = {std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::quiet_NaN()};
  for (const auto& pattern : patterns) {
    for (const double v : values) {
      SCOPED_TRACE(v);
      std::string out = "kept";
      EXPECT_EQ(support::Raised([&] { pattern.Append(v, out); }), ErrorNumber::Overflow);
      // Infinity and NaN stay non-finite when narrowed to float, so the single-precision path
      // meets the same condition.
      EXPECT_EQ(support::Raised([&] { pattern.Append(static_cast<float>(v), out); }),
                ErrorNumber::Overflow);
      EXPECT_EQ(out, "kept");
    }
  }
}

TEST(PatternAppend, ReusesTheCapacityOfOut) {
  const textio::NumberPattern pattern("##.##^^^^");
  std::string out;
  out.reserve(4096);
  // 200 fields of 9 characters need 1800 bytes, well within the 4096 reserved, so the buffer has
  // no need to move. A changed pointer would mean that Append had replaced the string instead of
  // extending it.
  const char* const data = out.data();
  for (int i = 0; i < 200; ++i) pattern.Append(i % 3 == 0 ? 0.0 : 1.0 / (i + 1), out);
  EXPECT_EQ(out.data(), data);
  // Holds only while no value takes the longer "%" form; the smallest nonzero one here is about
  // 0.005.
  EXPECT_EQ(out.size(), 200u * 9u);
  EXPECT_EQ(out.substr(0, 18), " 0.00D+00 5.00D-01");
}

}  // namespace
