// The field reader and number reading on arbitrary bytes. The first byte picks a
// block size of 1..32 bytes, the second the sequence of targets (text, single,
// double); the rest is the file. Checked on every read:
//  - reading the file from disk in tiny blocks gives exactly what reading the
//    same bytes in memory gives: the same value or error, the same position;
//  - a read that succeeds moves the position forward and never past the end; a
//    failed one never moves it back;
//  - only the field errors are raised (54, 58, 15);
//  - a number equals the correctly rounded value of its text within one unit in
//    the last place (it is rounded once to extended, then to the target);
//  - the fast paths give what the general forms give: the byte-by-byte reader
//    the same field, quoted flag, position and error, the cleaned-copy
//    conversion the same extended value or error.

#include <unistd.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/error_number.h"
#include "fuzz_property.h"
#include "fuzz_scratch.h"
#include "textio/field_general.h"
#include "textio/field_number.h"
#include "textio/field_reader.h"
#include "textio/input_file.h"

namespace {

using common::ErrorNumber;
using textio::FieldTarget;
using textio::RawField;

enum class Kind { Text, Single, Double };

struct Outcome {
  std::optional<ErrorNumber> error;
  std::string text;
  double value = 0;
  std::size_t position = 0;
  bool operator==(const Outcome&) const = default;
};

using fuzz::Fail;

Outcome ReadOne(textio::InputBytes& data, std::size_t position, Kind kind) {
  Outcome outcome;
  RawField field;
  try {
    textio::ReadField(data, position, kind == Kind::Text ? FieldTarget::Text : FieldTarget::Number,
                      field);
    if (kind == Kind::Text) {
      outcome.text = textio::FieldText(field);
    } else {
      outcome.text = field.bytes;
      outcome.value = kind == Kind::Single ? static_cast<double>(textio::FieldSingle(field))
                                           : textio::FieldDouble(field);
    }
  } catch (const common::NumberedError& error) {
    outcome.error = error.Number();
  }
  outcome.position = position;
  return outcome;
}

// One raw read with the fast reader or the byte-by-byte one: the field as it
// stands afterwards, error or not.
struct RawOutcome {
  std::optional<ErrorNumber> error;
  std::string bytes;
  bool quoted = false;
  std::size_t position = 0;
  bool operator==(const RawOutcome&) const = default;
};

template <class Reader>
RawOutcome ReadRaw(Reader reader, textio::InputBytes& data, std::size_t position,
                   FieldTarget target) {
  RawOutcome outcome;
  RawField field;
  try {
    reader(data, position, target, field);
  } catch (const common::NumberedError& error) {
    outcome.error = error.Number();
  }
  outcome.bytes = field.bytes;
  outcome.quoted = field.quoted;
  outcome.position = position;
  return outcome;
}

void CheckFastReader(textio::InputBytes& fast, textio::InputBytes& general, std::size_t position,
                     FieldTarget target) {
  const auto read_fast = [](textio::InputBytes& d, std::size_t& p, FieldTarget t, RawField& f) {
    textio::ReadField(d, p, t, f);
  };
  const RawOutcome want = ReadRaw(textio::ReadFieldByteByByte, general, position, target);
  if (!(ReadRaw(read_fast, fast, position, target) == want))
    Fail("fast and byte-by-byte reads disagree");
  if (target == FieldTarget::Text || want.error || want.bytes.empty()) return;
  std::optional<long double> value;
  std::optional<long double> general_value;
  try {
    value = textio::ParseNumberText(want.bytes);
  } catch (const common::NumberedError&) {
  }
  try {
    general_value = textio::ParseNumberTextInGeneral(want.bytes);
  } catch (const common::NumberedError&) {
  }
  if (value.has_value() != general_value.has_value() ||
      (value && std::memcmp(&*value, &*general_value, 10) != 0))
    Fail("fast and general number conversions disagree");
}

// The number form at the start of a field, in the syntax from_chars reads:
// [-]digits[.digits][e[sign]digits], "D" and "d" read as "e", a "+" dropped.
std::string NumberForm(std::string_view text) {
  std::string form;
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    if (text[i] == '-') form += '-';
    ++i;
  }
  bool digit = false;
  bool point = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      digit = true;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
    form += c;
  }
  if (!digit) return form + "0";
  if (i < text.size() && std::string_view("EeDd").find(text[i]) != std::string_view::npos) {
    std::string exponent = "e";
    std::size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) exponent += text[j++];
    const std::size_t first = j;
    while (j < text.size() && text[j] >= '0' && text[j] <= '9') exponent += text[j++];
    if (j > first) form += exponent;
  }
  return form;
}

template <class T>
void CheckValue(const std::string& field, double got) {
  const std::string form = NumberForm(field);
  T want = 0;
  const auto result = std::from_chars(form.data(), form.data() + form.size(), want);
  if (result.ec == std::errc::result_out_of_range) return;  // huge exponents: range decides
  if (result.ec != std::errc{}) Fail("a number field the reference cannot read");
  const T value = static_cast<T>(got);
  if (value == want) return;
  if (std::nextafter(want, std::numeric_limits<T>::infinity()) != value &&
      std::nextafter(want, -std::numeric_limits<T>::infinity()) != value)
    Fail("number value off by more than one unit");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t block = 1 + data[0] % 32;
  unsigned schedule = data[1];
  const std::string bytes(reinterpret_cast<const char*>(data) + 2, size - 2);
  // The file and its folder are removed as soon as the file is open: the open
  // descriptor keeps it readable, and nothing is left behind.
  const std::string folder = fuzz::NewScratchFolder("field");
  const std::string path = folder + "/input.txt";
  if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  std::unique_ptr<textio::InputFile> file = textio::InputFile::Open(path, block);
  std::unique_ptr<textio::InputFile> general_file = textio::InputFile::Open(path, block);
  ::unlink(path.c_str());
  ::rmdir(folder.c_str());
  textio::InputBytes memory(bytes);
  textio::InputBytes general_memory(bytes);

  std::size_t position = 0;
  bool text_next = false;
  for (int read = 0; read < 4096; ++read, schedule = schedule * 5 + 1) {
    const Kind kind = text_next ? Kind::Text : static_cast<Kind>(schedule % 3);
    const FieldTarget target = kind == Kind::Text ? FieldTarget::Text : FieldTarget::Number;
    CheckFastReader(memory, general_memory, position, target);
    CheckFastReader(*file, *general_file, position, target);
    const Outcome from_memory = ReadOne(memory, position, kind);
    const Outcome from_file = ReadOne(*file, position, kind);
    if (!(from_memory == from_file)) Fail("blocks and memory disagree");
    if (from_memory.position > bytes.size()) Fail("position past the end");
    if (from_memory.error) {
      const ErrorNumber e = *from_memory.error;
      if (e != ErrorNumber::ReadPastEnd && e != ErrorNumber::BadNumberField &&
          e != ErrorNumber::FieldTooLong)
        Fail("an error that is not a field error");
      if (from_memory.position < position) Fail("a failed read moved back");
      if (e == ErrorNumber::ReadPastEnd && position < bytes.size() &&
          bytes.find_first_not_of(std::string_view("\0 ", 2), position) != bytes.size() - 1)
        Fail("54 before the end");
      if (from_memory.position == position) {
        if (kind == Kind::Text) break;  // nothing more can be read
        text_next = true;               // a number stuck at a separator: read it as text
        continue;
      }
    } else {
      if (from_memory.position <= position) Fail("a read that did not advance");
      if (kind == Kind::Single) CheckValue<float>(from_memory.text, from_memory.value);
      if (kind == Kind::Double) CheckValue<double>(from_memory.text, from_memory.value);
    }
    text_next = false;
    position = from_memory.position;
    if (position >= bytes.size()) break;
  }
  return 0;
}
