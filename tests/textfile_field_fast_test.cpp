// The fast paths of the field reader and of number conversion against the
// general forms they stand in for (the field read one byte at a time; the
// number through its cleaned copy). On generated inputs every read must give the
// same bytes, quoted flag, position and error, from memory and from files read
// in blocks of many sizes, so that fields meet every kind of block boundary.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "common/error_number.h"
#include "support/raised.h"
#include "support/scratch_directory.h"
#include "textio/field_general.h"
#include "textio/field_number.h"
#include "textio/field_reader.h"
#include "textio/input_file.h"
#include "textio/number_text.h"
#include "textio/text_file.h"

namespace {

using common::ErrorNumber;
using common::NumberedError;
using textio::FieldTarget;
using textio::InputBytes;
using textio::RawField;

using namespace std::string_literals;

using Reader = void (*)(InputBytes&, std::size_t&, FieldTarget, RawField&);

// What one read leaves: the field, the position and the error raised, if any.
struct Read {
  std::string bytes;
  bool quoted = false;
  std::size_t position = 0;
  std::optional<ErrorNumber> error;
  bool operator==(const Read&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Read& read) {
  out << "{" << read.bytes.size() << " bytes \"" << read.bytes.substr(0, 40) << "\", "
      << (read.quoted ? "quoted" : "unquoted") << ", position " << read.position;
  if (read.error) out << ", error " << static_cast<int>(*read.error);
  return out << "}";
}

// The field starts out holding an earlier field's bytes, as the program's
// scratch field does, so that a read which forgets to clear it shows.
Read ReadOnce(Reader reader, InputBytes& data, std::size_t position, FieldTarget target) {
  RawField field{"earlier", true};
  Read read;
  try {
    reader(data, position, target, field);
  } catch (const NumberedError& error) {
    read.error = error.Number();
  }
  read.bytes = field.bytes;
  read.quoted = field.quoted;
  read.position = position;
  return read;
}

void ReadFast(InputBytes& data, std::size_t& position, FieldTarget target, RawField& field) {
  textio::ReadField(data, position, target, field);
}

// Reads `fast` with ReadField and `general` (the same bytes) one byte at a
// time, field after field, with numbers and texts in a random order. A number
// stuck at a separator is read again as text; a text stuck where it is (a field
// over the limit, a final 1A) moves the next read a little further on, into the
// middle of what follows (far into a long input, so that a field over the
// limit is not read again byte after byte).
void CompareReads(InputBytes& fast, InputBytes& general, unsigned seed) {
  std::mt19937 random(seed);
  std::size_t position = 0;
  bool text_next = false;
  for (int count = 0; position < general.Size(); ++count) {
    const FieldTarget target =
        text_next || random() % 3 == 0 ? FieldTarget::Text : FieldTarget::Number;
    const Read want = ReadOnce(textio::ReadFieldByteByByte, general, position, target);
    const Read got = ReadOnce(ReadFast, fast, position, target);
    ASSERT_EQ(got, want) << "read " << count << " from " << position << " as "
                         << (target == FieldTarget::Text ? "text" : "number");
    text_next = false;
    if (want.position == position) {
      text_next = target == FieldTarget::Number;
      if (!text_next) position += 1 + random() % (general.Size() > 4096 ? 8192 : 64);
      continue;
    }
    position = want.position;
  }
}

// The block sizes each input is read with from a file: every size that puts a
// boundary inside a short field, and a few larger ones.
std::vector<std::size_t> BlockSizes(std::size_t input_size) {
  if (input_size > 4096) return {7, 64, 4096, 65536, textio::InputFile::kBlockBytes};
  std::vector<std::size_t> sizes;
  for (std::size_t b = 1; b <= 20; ++b) sizes.push_back(b);
  for (const std::size_t b : {31, 32, 33, 64, 256, 4096}) sizes.push_back(b);
  sizes.push_back(textio::InputFile::kBlockBytes);
  return sizes;
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
  std::fclose(f);
}

// Compares the two readers on `bytes` in memory and from a file in every block size.
void CompareEverywhere(const std::string& bytes, unsigned seed) {
  {
    SCOPED_TRACE("in memory");
    InputBytes fast(bytes);
    InputBytes general(bytes);
    CompareReads(fast, general, seed);
  }
  const std::string path = "input.txt";
  WriteFile(path, bytes);
  for (const std::size_t block : BlockSizes(bytes.size())) {
    SCOPED_TRACE("blocks of " + std::to_string(block));
    const auto fast = textio::InputFile::Open(path, block);
    const auto general = textio::InputFile::Open(path, block);
    CompareReads(*fast, *general, seed);
  }
}

std::string Printable(const std::string& bytes) {
  std::string out;
  for (const char c : bytes.substr(0, 120)) {
    if (c >= ' ' && c <= '~') {
      out += c;
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "<%02X>", static_cast<unsigned char>(c));
      out += hex;
    }
  }
  return bytes.size() > 120 ? out + "..." : out;
}

using Generator = std::function<std::string(std::mt19937&)>;

int Pick(std::mt19937& random, int lo, int hi) {
  return std::uniform_int_distribution<int>(lo, hi)(random);
}

// Lines of twelve doubles as the work files hold them: print forms (zeros,
// both signs, exponents), separated by ",", ended by CR LF, the file by 1A.
std::string WorkFileLines(std::mt19937& random) {
  std::string text;
  const int rows = Pick(random, 1, 6);
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < 12; ++c) {
      double value = 0;
      if (Pick(random, 0, 1) == 0) {
        value = std::ldexp(static_cast<double>(Pick(random, 1, 1 << 24)), Pick(random, -90, 90));
        if (Pick(random, 0, 1) == 0) value = -value;
      }
      text += textio::PrintForm(value);
      if (c < 11) text += ",";
    }
    text += "\r\n";
  }
  return Pick(random, 0, 3) == 0 ? text : text + "\x1a";
}

// Any mix of the bytes the reader treats apart and a few ordinary ones.
std::string ClassBytes(std::mt19937& random) {
  static const std::string kAlphabet = "0123456789+-.EeDdx\t \"\",,::\r\n\r\n\0\x1a"s;
  std::string text;
  const int length = Pick(random, 1, 300);
  for (int i = 0; i < length; ++i) {
    text += kAlphabet[static_cast<std::size_t>(
        Pick(random, 0, static_cast<int>(kAlphabet.size()) - 1))];
  }
  return text;
}

// Number-like fields with blanks, 00 bytes, quotes and line ends between them.
std::string NumberShapes(std::mt19937& random) {
  static const std::string kJoins[] = {",",  " , ",   "  ",  ":",     "\r\n",  "\r",
                                       "\n", " \r\n", "\0"s, "\",\"", " \x1a "};
  std::string text;
  const int fields = Pick(random, 1, 30);
  for (int f = 0; f < fields; ++f) {
    if (Pick(random, 0, 3) == 0)
      text += std::string(static_cast<std::size_t>(Pick(random, 1, 3)), ' ');
    if (Pick(random, 0, 2) == 0) text += Pick(random, 0, 1) == 0 ? "-" : "+";
    text += std::to_string(Pick(random, 0, 99999));
    if (Pick(random, 0, 1) == 0) text += "." + std::to_string(Pick(random, 0, 999999));
    if (Pick(random, 0, 2) == 0)
      text +=
          std::string(1, "EeDd"[Pick(random, 0, 3)]) + "-0" + std::to_string(Pick(random, 0, 40));
    text += kJoins[Pick(random, 0, 10)];
  }
  return text;
}

// One field about as long as the limit (00 bytes in it do not count), opened
// by blanks or a quotation mark or neither, then what ends it and more fields.
std::string LongField(std::mt19937& random) {
  const std::size_t length =
      textio::kMaxFieldBytes - 2 + static_cast<std::size_t>(Pick(random, 0, 4));
  std::string field(length, static_cast<char>("7a "[Pick(random, 0, 2)]));
  field[0] = '5';
  for (int z = Pick(random, 0, 3); z > 0; --z) {
    field.insert(static_cast<std::size_t>(Pick(random, 1, static_cast<int>(length) - 1)), 1, '\0');
  }
  static const char* const kOpenings[] = {"", "  ", "\""};
  static const char* const kEnds[] = {",1", "\r\n2", " ,3", "\"", "", "\x1a", " 4"};
  return kOpenings[Pick(random, 0, 2)] + field + kEnds[Pick(random, 0, 6)] + ",5\r\n";
}

struct InputCase {
  const char* name;
  Generator generate;
  int inputs;
};

TEST(FieldReaderFastPath, ReadsWhatTheByteByByteReaderReads) {
  const support::ScratchDirectory scratch("field-fast");
  const std::vector<InputCase> cases = {
      {"work-file lines", WorkFileLines, 40},
      {"bytes of every class", ClassBytes, 120},
      {"number shapes", NumberShapes, 80},
      {"fields at the length limit", LongField, 24},
  };
  unsigned seed = 1;
  for (const InputCase& row : cases) {
    SCOPED_TRACE(row.name);
    std::mt19937 random(seed);
    for (int i = 0; i < row.inputs; ++i, ++seed) {
      const std::string bytes = row.generate(random);
      SCOPED_TRACE(Printable(bytes));
      CompareEverywhere(bytes, seed);
      if (HasFatalFailure()) return;
    }
  }
}

// Short inputs at the edges: the end of the data, a final 1A, empty fields,
// line ends split from their LF, quotes in and after a field.
TEST(FieldReaderFastPath, EdgesOfTheData) {
  const support::ScratchDirectory scratch("field-fast-edges");
  const std::vector<std::string> inputs = {
      "1",
      "1 ",
      "1\r",
      "1\r\n",
      "1\n",
      "1\x1a",
      "1 \x1a",
      " \x1a",
      "\x1a",
      "\x1a\x1a",
      "1\x1a\x1a",
      "1\x1a"
      "2",
      "  ",
      ",",
      ":",
      "\r\n",
      "1,",
      "1 ,",
      "1  2",
      "1 \r\n2",
      "1 \r",
      "12\"3,4",
      "\"1\"",
      "\"1\" x,2",
      "a b c,d",
      "a b \r\n",
      "\0"s,
      "1\0 2"s,
      " \0 1\0\0,2"s,
      "1 \0,2"s,
      "-",
      "+.",
      "1E",
      "1.5D-005 ",
      "\t1,\t2",
      "1\r\r\n2",
  };
  unsigned seed = 100;
  for (const std::string& bytes : inputs) {
    SCOPED_TRACE(Printable(bytes));
    CompareEverywhere(bytes, seed++);
  }
}

// The long double's ten bytes, so that the sign of a zero counts.
bool SameBits(long double a, long double b) { return std::memcmp(&a, &b, 10) == 0; }

struct Conversion {
  std::optional<long double> value;
  std::optional<ErrorNumber> error;
};

Conversion Convert(long double (*parse)(std::string_view), const std::string& text) {
  try {
    return {parse(text), std::nullopt};
  } catch (const NumberedError& error) {
    return {std::nullopt, error.Number()};
  }
}

void ExpectSameConversion(const std::string& text) {
  const Conversion want = Convert(textio::ParseNumberTextInGeneral, text);
  const Conversion got = Convert(textio::ParseNumberText, text);
  ASSERT_EQ(got.error, want.error) << text;
  if (want.value) {
    ASSERT_TRUE(SameBits(*got.value, *want.value)) << text;
  }
}

// A number text from its parts, each of which may be missing or odd.
std::string NumberText(std::mt19937& random) {
  std::string text;
  const auto digits = [&](int most) {
    std::string d;
    const int zeros = Pick(random, 0, 3) == 0 ? Pick(random, 1, 25) : 0;
    d.append(static_cast<std::size_t>(zeros), '0');
    for (int n = Pick(random, 0, most); n > 0; --n)
      d += static_cast<char>('0' + Pick(random, 0, 9));
    if (Pick(random, 0, 4) == 0) d.append(static_cast<std::size_t>(Pick(random, 1, 8)), '0');
    return d;
  };
  static const char* const kSigns[] = {"", "", "+", "-"};
  text += kSigns[Pick(random, 0, 3)];
  text += digits(22);
  if (Pick(random, 0, 2) != 0) text += "." + digits(22);
  if (Pick(random, 0, 1) == 0) {
    static const int kExponents[] = {0,  1,    9,    26,   27,    28,    29,
                                     45, 4931, 4950, 9999, 10000, 10001, 123456};
    text += "EeDd"[Pick(random, 0, 3)];
    text += kSigns[Pick(random, 0, 3)];
    const int exponent =
        Pick(random, 0, 1) == 0 ? Pick(random, 0, 60) : kExponents[Pick(random, 0, 13)];
    if (Pick(random, 0, 5) != 0)
      text +=
          std::string(static_cast<std::size_t>(Pick(random, 0, 2)), '0') + std::to_string(exponent);
  }
  static const char* const kTails[] = {"", "", "", "x", ".", "..5", "+1", "E5", " 7", "e", "D-"};
  return text + kTails[Pick(random, 0, 10)];
}

TEST(ParseNumberTextFastPath, GivesTheGeneralFormsValueOrError) {
  const std::vector<std::string> rows = {
      "",
      "+",
      "-",
      ".",
      "-.",
      "+.E5",
      "E5",
      "0",
      "-0",
      "-0.0E5",
      "0E99999",
      "-0D-99999",
      "1E",
      "1E+",
      "1d-",
      "1.5.5",
      "1..5",
      "9999999999999999999",
      "10000000000000000000",
      "18446744073709551615",
      "18446744073709551616",
      "1234567890123456789.0",
      "123456789012345678.9",
      "0.0000000000000000000000000001",
      "0.000000000000000000000000001",
      "00000000000000000000000000001",
      "1E27",
      "1E28",
      "1e-27",
      "1e-28",
      "9.999999999999999999E27",
      "1E4932",
      "1E4933",
      "1E-4951",
      "1E-4952",
      "1E10000",
      "1E10001",
      "-2057.14287757874",
      " 1",
      "1 ",
  };
  for (const std::string& text : rows) ExpectSameConversion(text);
  std::mt19937 random(7);
  for (int trial = 0; trial < 200000; ++trial) {
    ExpectSameConversion(NumberText(random));
  }
  // Any bytes, the neighbours of the digits ("/" 2F, ":" 3A, "@" 40, "`" 60)
  // and bytes with the high bit set among them.
  static const std::string kBytes = "0123456789012345.../:@`+-EeDd \x80\xb0\xb9\xf0\x10\x19"s;
  for (int trial = 0; trial < 100000; ++trial) {
    std::string text;
    for (int n = Pick(random, 1, 30); n > 0; --n) {
      text +=
          kBytes[static_cast<std::size_t>(Pick(random, 0, static_cast<int>(kBytes.size()) - 1))];
    }
    ExpectSameConversion(text);
  }
}

}  // namespace
