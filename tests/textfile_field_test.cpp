// The field reader and the number value of a field, on byte buffers.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "common/error_number.h"
#include "support/raised.h"
#include "textio/field_number.h"
#include "textio/field_reader.h"
#include "textio/text_file.h"

namespace {

using common::ErrorNumber;
using common::NumberedError;
using textio::FieldTarget;
using textio::RawField;

using namespace std::string_literals;

// Chooses both the read target and the conversion checked after it. Text reads with the text
// target, while Single and Double share the number target and differ only in the conversion, so
// the same bytes can fail as one and pass as the other: 1E39 raises as a Single and gives 1e39 as
// a Double.
enum class Kind { Text, Single, Double };

// One read of a sequence: what is read, what it gives or raises, and where the
// position stands afterwards (npos: not checked).
struct Step {
  Kind kind;
  std::string text;
  // Expected number for both numeric kinds. A single is kept widened to double, which is exact, so
  // casting it back in RunStep gives the same float. It is not compared when an error is expected.
  double value = 0;
  std::optional<ErrorNumber> error;
  // Offset of the first byte the next read will see, counted from the start of the whole input,
  // not from the step before.
  std::size_t position = std::string::npos;
};

Step Text(std::string text, std::size_t position = std::string::npos) {
  return {Kind::Text, std::move(text), 0, std::nullopt, position};
}
Step Double(double value, std::size_t position = std::string::npos) {
  return {Kind::Double, "", value, std::nullopt, position};
}
Step Single(float value, std::size_t position = std::string::npos) {
  return {Kind::Single, "", static_cast<double>(value), std::nullopt, position};
}
// The text and value are only placeholders here, since a step that raises as expected never
// reaches a comparison with them.
Step Fails(Kind kind, ErrorNumber error, std::size_t position = std::string::npos) {
  return {kind, "", 0, error, position};
}

struct Sequence {
  const char* name;
  std::string bytes;
  std::vector<Step> steps;
};

// Runs one step, returning the error it raised, if any.
std::optional<ErrorNumber> RunStep(const std::string& bytes, std::size_t& position,
                                   const Step& step) {
  // A new field for each step, so nothing read by an earlier step can make a later one pass. Only
  // the position carries over, and because it is a reference, whatever the reader did to it before
  // raising stays visible to the caller.
  RawField field;
  try {
    if (step.kind == Kind::Text) {
      textio::ReadField(bytes, position, FieldTarget::Text, field);
      EXPECT_EQ(textio::FieldText(field), step.text);
    } else if (step.kind == Kind::Double) {
      textio::ReadField(bytes, position, FieldTarget::Number, field);
      // Either call can raise: ReadField when no field can be taken, FieldDouble when the field
      // taken is not a usable number. The position tells them apart, as by the time the conversion
      // fails the read has already moved on.
      const double value = textio::FieldDouble(field);
      // If an error was expected but none came, the placeholder value is not compared. The missing
      // error is then reported once, by RunSequence.
      if (!step.error) {
        EXPECT_EQ(value, step.value);
      }
    } else {
      textio::ReadField(bytes, position, FieldTarget::Number, field);
      const float value = textio::FieldSingle(field);
      if (!step.error) {
        EXPECT_EQ(value, static_cast<float>(step.value));
      }
    }
  } catch (const NumberedError& error) {
    return error.Number();
  }
  return std::nullopt;
}

// Runs the steps in order over one shared position, so a read that stops in the wrong place also
// upsets the steps after it, even where a step leaves its position unchecked. The checks do not
// abort, so one run shows every step that differs.
void RunSequence(const Sequence& row) {
  SCOPED_TRACE(row.name);
  std::size_t position = 0;
  for (std::size_t i = 0; i < row.steps.size(); ++i) {
    SCOPED_TRACE("read " + std::to_string(i + 1));
    const Step& step = row.steps[i];
    const std::optional<ErrorNumber> raised = RunStep(row.bytes, position, step);
    // Comparing the optionals catches a missing error, an unexpected one and a wrong number alike.
    EXPECT_EQ(raised, step.error);
    if (step.position != std::string::npos) {
      EXPECT_EQ(position, step.position);
    }
  }
}

// In these rows k54 means that no field is left. It can be raised again and again without moving:
// on empty input a number read and then a text read both raise it at position 0.
constexpr ErrorNumber k54 = ErrorNumber::ReadPastEnd;
constexpr ErrorNumber k58 = ErrorNumber::BadNumberField;

// Positions show how much of the ending goes with a field. In " 3 , 7 \r\n9" the first read takes
// the blank, the 3, the next blank and the comma and stops at 4; the second takes the CR LF too
// and stops at 9. An LF alone does not end a field, so "1\n2,3" gives the field "1\n2" up to
// position 4, and its conversion stops at the LF with 1.
TEST(FieldReader, SeparatorsAndLineEnds) {
  // Inputs with 00 bytes need the s suffix, or the string would end at the first 00. Their
  // literals are split because "\01" would be read as one octal escape.
  const std::vector<Sequence> rows = {
      {"blanks around numbers, then the next line",
       " 3 , 7 \r\n9",
       {Double(3, 4), Double(7, 9), Double(9, 10)}},
      {"signed numbers with a D exponent",
       " 1234.5 ,-1.5D-005 , 0 ",
       {Double(1234.5), Double(-1.5e-5), Double(0, 23), Fails(Kind::Double, k54)}},
      {"written singles read back",
       " 1 , 2 \r\n",
       {Single(1), Single(2, 9), Fails(Kind::Single, k54)}},
      {"a colon separates", "1:2", {Double(1, 2), Double(2, 3)}},
      {"a blank leaves the next byte in place", "1 2", {Double(1, 2), Double(2)}},
      {"blanks then a comma", "1   ,2", {Double(1, 5), Double(2)}},
      {"blanks then CR LF", "1  \r\n2", {Double(1, 5), Double(2)}},
      {"a CR alone ends the field", "1\r2", {Double(1, 2), Double(2)}},
      {"an LF alone is an ordinary byte", "1\n2,3", {Double(1, 4), Double(3)}},
      {"an LF alone inside text", "a\nb,c", {Text("a\nb"), Text("c")}},
      {"CR CR LF gives an empty number field",
       "1\r\r\n2",
       {Double(1, 2), Fails(Kind::Double, k58, 4), Double(2)}},
      {"bytes 00 are dropped",
       "\0"
       "1\0"
       "2,\0"
       "3"s,
       {Double(12, 5), Double(3)}},
      {"a tab is not a blank", "\t5,6", {Fails(Kind::Double, k58, 3), Double(6)}},
      {"text keeps inner blanks", "a b ,c", {Text("a b"), Text("c")}},
      {"text between commas loses its blanks",
       ",  abc  ,",
       {Text("", 1), Text("abc", 9), Fails(Kind::Text, k54)}},
      {"an empty text field at a colon", ":x", {Text("", 1), Text("x")}},
      {"blanks only give an empty text field", "   ", {Text("", 3), Fails(Kind::Text, k54)}},
  };
  for (const auto& row : rows) RunSequence(row);
}

// After the closing mark the reader skips blanks and ends the field at a separator; any other byte
// is dropped and ends the field there. So "\"ab\" x,y" gives ab and stops at 6, past the x. The
// comma at 6 then ends an empty field, and y comes third. A quoted number is consumed whole before
// the conversion refuses it.
TEST(FieldReader, QuotedFields) {
  const std::vector<Sequence> rows = {
      {"comma inside quotes", "\"a,b\",x", {Text("a,b", 6), Text("x")}},
      {"blanks and colons inside quotes", "\" a: b \",x", {Text(" a: b "), Text("x")}},
      {"blanks after the closing mark", "\"a b\"   ,c", {Text("a b", 9), Text("c")}},
      {"a byte after the closing mark is dropped",
       "\"ab\" x,y",
       {Text("ab", 6), Text("", 7), Text("y")}},
      {"the closing mark then CR LF", "\"ab\"\r\nc", {Text("ab", 6), Text("c")}},
      {"a CR ends an open quoted field", "\"a\rb", {Text("a", 3), Text("b")}},
      {"an empty quoted field", "\"\",1", {Text("", 3), Double(1)}},
      {"a quote after the first byte is ordinary", "a\"b,c", {Text("a\"b"), Text("c")}},
      {"a quoted number is taken, then 58", "\"1\",2", {Fails(Kind::Double, k58, 4), Double(2)}},
      {"blanks before the opening mark", "  \"x\"", {Text("x", 5), Fails(Kind::Text, k54)}},
  };
  for (const auto& row : rows) RunSequence(row);
}

// A number read that meets only blanks still counts as a field, an empty one, and raises 58 rather
// than 54. In "1\r\n \r\n" the second read takes the blank and its CR LF, raises 58 at position 6,
// and only the next read finds nothing left. A 1A as the last byte acts as the end of the data;
// elsewhere it is part of the field.
TEST(FieldReader, EndOfFile) {
  const std::vector<Sequence> rows = {
      {"an empty file", "", {Fails(Kind::Double, k54, 0), Fails(Kind::Text, k54, 0)}},
      {"the final 1A is never read",
       "1,2\r\n\x1a",
       {Double(1), Double(2, 5), Fails(Kind::Double, k54), Fails(Kind::Text, k54)}},
      {"the final 1A ends a text field", "abc\x1a", {Text("abc", 3), Fails(Kind::Text, k54)}},
      {"the final 1A after blanks", "abc  \x1a", {Text("abc"), Fails(Kind::Text, k54)}},
      {"the final 1A after a number's blank", "7 \x1a", {Double(7), Fails(Kind::Double, k54)}},
      {"an open quoted field at the final 1A is not empty", "\"ab\x1a", {Text("ab")}},
      {"a 1A not at the end is an ordinary byte",
       "a\x1a"
       "b,c",
       {Text("a\x1a"
             "b"),
        Text("c")}},
      {"only a line end left: 58, then 54",
       "1\r\n \r\n",
       {Double(1, 3), Fails(Kind::Double, k58, 6), Fails(Kind::Double, k54, 6)}},
      {"only blanks left: 58 at the end", "1, ", {Double(1), Fails(Kind::Double, k58, 3)}},
      {"the end of the file ends a field", "12", {Double(12, 2), Fails(Kind::Double, k54, 2)}},
  };
  for (const auto& row : rows) RunSequence(row);
}

// An empty number field at a separator raises 58 and leaves the separator, so a
// text read can step over it; every other failed number read has taken its field.
TEST(FieldReader, FailedNumberReadPosition) {
  // In "1,,2" both number reads at the second comma raise 58 and stay at 2. The text read takes
  // that comma as an empty field and moves to 3, where the 2 can be read. Without the text read a
  // caller would never get past it.
  const std::vector<Sequence> rows = {
      {"an empty field at a comma",
       "1,,2",
       {Double(1, 2), Fails(Kind::Double, k58, 2), Fails(Kind::Double, k58, 2), Text("", 3),
        Double(2)}},
      {"an empty field at a colon after blanks",
       "  :5",
       {Fails(Kind::Single, k58, 2), Text(""), Single(5)}},
      {"a field without digits is taken", "abc,5", {Fails(Kind::Double, k58, 4), Double(5)}},
      {"a value too large for a single is taken",
       "1E39,1E39",
       {Fails(Kind::Single, k58, 5), Double(1e39)}},
  };
  for (const auto& row : rows) RunSequence(row);
}

// The limit is inclusive: a field of exactly kMaxFieldBytes is read, and one byte more raises. The
// separator does not count towards the length.
TEST(FieldReader, FieldLongerThanTheLimitRaises15) {
  const std::string longest(textio::kMaxFieldBytes, 'a');
  std::size_t position = 0;
  RawField field;
  const std::string fits = longest + ",b";
  textio::ReadField(fits, position, FieldTarget::Text, field);
  EXPECT_EQ(field.bytes.size(), textio::kMaxFieldBytes);
  const std::string over = longest + "a,b";
  position = 0;
  EXPECT_EQ(support::Raised([&] { textio::ReadField(over, position, FieldTarget::Text, field); }),
            ErrorNumber::FieldTooLong);
}

// A model-like file with every kind of field, read from a fixture.
TEST(FieldReader, MixedFixture) {
  // Binary mode keeps CR LF and 1A bytes as they are in the file; a text-mode stream may translate
  // them on some platforms.
  std::ifstream in(SPFRAME_TEST_DATA "/textfile-mixed-fields/input.txt", std::ios::binary);
  ASSERT_TRUE(in) << "fixture missing";
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The closing 54 step makes the count part of the test: the fixture must hold nine fields and
  // nothing after them that reads as a tenth.
  RunSequence({"mixed fixture",
               bytes,
               {Text("SPF"), Single(2), Single(1), Text("1111"), Text("a, b"), Single(0.5f),
                Single(-2.5e-3f), Double(1e10), Single(3), Fails(Kind::Single, k54)}});
}

struct NumberRow {
  const char* name;
  const char* text;
  long double value;
  std::optional<ErrorNumber> error;
};

// Conversion takes the longest number at the start and ignores the rest, so "1E+" is 1 and "0x10"
// is 0. A point alone counts as zero, but a sign or an exponent alone is an error. The range is
// treated unevenly: 1E5000 raises, while 1E-5000 quietly becomes 0.
TEST(ParseNumberText, FormsAndErrors) {
  const std::vector<NumberRow> rows = {
      {"D exponent", "1.5D-005", 1.5e-5L, {}},
      {"E exponent", "1.5E-005", 1.5e-5L, {}},
      {"lower-case letters", "2.5d2", 250, {}},
      {"lower-case e", "2.5e+2", 250, {}},
      {"leading point", "-.5", -0.5L, {}},
      {"plus sign", "+7", 7, {}},
      {"trailing point", "3.", 3, {}},
      {"rest ignored", "12abc", 12, {}},
      {"second point stops", "1.2.3", 1.2L, {}},
      {"sign inside stops", "1-2", 1, {}},
      {"letter without digits", "1E", 1, {}},
      {"letter and sign without digits", "1E+", 1, {}},
      {"letter then other bytes", "1Ex5", 1, {}},
      {"point alone", ".", 0, {}},
      {"signed point alone", "-.", 0, {}},
      {"leading zeros", "007", 7, {}},
      {"hex is not read", "0x10", 0, {}},
      {"many digits", "123456789012345678901234567890", 123456789012345678901234567890.0L, {}},
      {"beyond the extended range", "1E5000", 0, ErrorNumber::BadNumberField},
      {"below the extended range", "1E-5000", 0, {}},
      {"sign alone", "+", 0, ErrorNumber::BadNumberField},
      {"exponent alone", "E5", 0, ErrorNumber::BadNumberField},
      {"a word", "inf", 0, ErrorNumber::BadNumberField},
      {"empty", "", 0, ErrorNumber::BadNumberField},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    try {
      const long double value = textio::ParseNumberText(row.text);
      EXPECT_FALSE(row.error) << "no error";
      EXPECT_EQ(value, row.value);
    } catch (const NumberedError& error) {
      // When the row expects no error its optional is empty and equals no error number, so an
      // unexpected error fails here.
      EXPECT_EQ(error.Number(), row.error);
    }
  }
}

// Number texts of every form the files hold and more, against the C library's
// own conversion of the same text: up to 25 digits (more than the short path
// takes), leading and trailing zeros, points anywhere, exponents from -40 to
// 40 with or without sign, both signs and zeros: the extended values must agree
// in every bit, sign of zero included.
TEST(ParseNumberText, AgreesWithTheCLibraryInEveryBit) {
  // A fixed seed repeats the same texts on each run with the same standard library, so a failing
  // text can be reproduced.
  std::mt19937 random(2026);
  const auto pick = [&](int lo, int hi) {
    return std::uniform_int_distribution<int>(lo, hi)(random);
  };
  for (int trial = 0; trial < 200000; ++trial) {
    std::string text;
    if (pick(0, 2) == 0) text += pick(0, 1) == 0 ? "-" : "+";
    const int length = pick(1, 25);
    // The point goes in front of digit number point, so 0 gives a leading point. Both -1 and
    // length leave it out, as the loop ends at length - 1.
    const int point = pick(-1, length);
    // This may exceed length, in which case every digit is 0. Together with the signs, that
    // produces the positive and negative zeros.
    const int zeros = pick(0, 3) == 0 ? pick(1, 8) : 0;  // leading zeros
    for (int d = 0; d < length; ++d) {
      if (d == point) text += '.';
      text += d < zeros ? '0' : static_cast<char>('0' + pick(0, 9));
    }
    if (pick(0, 1) == 0) {
      text += "E";
      const int exponent = pick(-40, 40);
      text += exponent < 0 ? "-" : (pick(0, 1) == 0 ? "+" : "");
      const std::string digits = std::to_string(std::abs(exponent));
      text += std::string(static_cast<std::size_t>(pick(0, 2)), '0') + digits;
    }
    // Each text has at least one digit and its size stays roughly between 1e-65 and 1e65 or is
    // zero, so strtold always finds a number and never leaves the extended range.
    const long double want = strtold(text.c_str(), nullptr);
    const long double got = textio::ParseNumberText(text);
    // Ten bytes hold the 80-bit extended value. The rest of a long double's storage is padding
    // with unspecified contents, so comparing sizeof bytes could fail on equal values. Unlike ==,
    // this also tells -0 from 0.
    ASSERT_EQ(std::memcmp(&want, &got, 10), 0) << text;
  }
}

// Copies the representation, so a comparison is exact to the last bit and a failure prints
// integers that differ even when the decimal forms would look alike.
std::uint64_t Bits(double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

std::uint32_t Bits(float value) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

RawField Unquoted(std::string bytes) { return RawField{std::move(bytes), false}; }

// The value is rounded twice, first to the 64-bit significand, then to the
// target. 1 + 2^-53 + 2^-80 lies just above the halfway point between 1 and the
// next double, but its extended value is that halfway point, which rounds to
// even: 1. Rounded once it would give 1 + 2^-52.
TEST(FieldValue, RoundedThroughExtendedPrecision) {
  const RawField near_half_double = Unquoted(
      "1.00000000000000011102230328969626659539084168049072331996285356581211090087890625");
  EXPECT_EQ(Bits(textio::FieldDouble(near_half_double)), Bits(1.0));
  // The same case for a single: 1 + 2^-24 + 2^-70. The last term is less than half of 2^-63, the
  // step of the extended format at 1, so it is lost. What remains is halfway between 1 and 1 +
  // 2^-23 and goes to the even neighbour, 1. Rounded once, it would give 1 + 2^-23.
  const RawField near_half_single =
      Unquoted("1.0000000596046447753914720329472543003390683225006796419620513916015625");
  EXPECT_EQ(Bits(textio::FieldSingle(near_half_single)), Bits(1.0f));
}

TEST(FieldValue, TargetRange) {
  struct Row {
    const char* name;
    const char* text;
    bool single;
    std::optional<ErrorNumber> error;
    double value;
  };
  // Expected singles are written as float literals and then widened, because 1.5e-5f and 1.5e-5
  // are different values and the comparison is exact. Only values too large for the target raise;
  // those too small become subnormal or 0. 3.5E38 appears twice to show that the limit belongs to
  // the target, not to the text.
  const std::vector<Row> rows = {
      {"D exponent into a single", "1.5D-005", true, {}, static_cast<double>(1.5e-5f)},
      {"E exponent into a double", "1.5E-005", false, {}, 1.5e-5},
      {"largest single", "3.4028234E38", true, {}, static_cast<double>(3.4028234e38f)},
      {"too large for a single", "3.5E38", true, ErrorNumber::BadNumberField, 0},
      {"fits a double", "3.5E38", false, {}, 3.5e38},
      {"too large for a double", "1.8D308", false, ErrorNumber::BadNumberField, 0},
      {"too large, negative", "-1E39", true, ErrorNumber::BadNumberField, 0},
      {"single subnormal", "1E-40", true, {}, static_cast<double>(1e-40f)},
      {"below every single", "1E-50", true, {}, 0},
      {"double subnormal", "1D-320", false, {}, 1e-320},
      {"below every double", "1D-400", false, {}, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const RawField field = Unquoted(row.text);
    try {
      const double value =
          row.single ? static_cast<double>(textio::FieldSingle(field)) : textio::FieldDouble(field);
      EXPECT_FALSE(row.error) << "no error";
      EXPECT_EQ(value, row.value);
    } catch (const NumberedError& error) {
      EXPECT_EQ(error.Number(), row.error);
    }
  }
}

// The quoted flag alone is enough to refuse a field: the bytes 12 would convert if they were
// unquoted.
TEST(FieldValue, EmptyOrQuotedFieldRaises58) {
  const std::vector<std::pair<const char*, RawField>> rows = {
      {"empty", RawField{"", false}},
      {"quoted digits", RawField{"12", true}},
      {"empty quoted", RawField{"", true}},
  };
  for (const auto& [name, field] : rows) {
    SCOPED_TRACE(name);
    // The init-capture gives the lambda an ordinary reference, since structured bindings could not
    // be captured by name before C++20.
    EXPECT_EQ(support::Raised([&field = field] { textio::FieldDouble(field); }),
              ErrorNumber::BadNumberField);
  }
}

}  // namespace
