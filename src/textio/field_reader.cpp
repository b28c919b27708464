#include "textio/field_reader.h"

#include <array>

#include "common/error_number.h"
#include "textio/field_general.h"
#include "textio/text_file.h"

namespace textio {
namespace {

using common::ErrorNumber;
using common::Raise;

constexpr char kBlank = ' ';
constexpr char kQuote = '"';
constexpr char kCr = '\r';
constexpr char kLf = '\n';
constexpr char kEndOfFile = '\x1a';

bool IsSeparator(char c) { return c == ',' || c == ':'; }

// The bytes that end a run of field bytes outside quotation marks: 00 (dropped),
// "," ":" CR (the field's end), 1A (which may be the final byte) and, for a
// number, the blank. Every other byte, "\"" included, belongs to the field.
constexpr char kRunStops[] = {'\0', ',', ':', kCr, kEndOfFile};

using StopTable = std::array<bool, 256>;

constexpr StopTable MakeStops(bool blank_stops) {
  StopTable stops{};
  for (const char c : kRunStops) stops[static_cast<unsigned char>(c)] = true;
  stops[static_cast<unsigned char>(kBlank)] = blank_stops;
  return stops;
}

constexpr StopTable kNumberStops = MakeStops(true);
constexpr StopTable kTextStops = MakeStops(false);

// The common field read on the bytes the window holds, without loading: blanks
// and 00 bytes, one unquoted run of field bytes, then its end ("," ":" CR LF, or
// blanks and what follows them for a number). It gives up on anything else: a
// quoted or empty field, a 1A byte, a field that would grow beyond the limit, a
// field or its end that reaches past the window. The general path then reads
// the field again from where it began, so that it alone decides every case
// this one leaves.
class CommonField {
 public:
  CommonField(const InputBytes& data, std::size_t position, FieldTarget target)
      : bytes_(data.HeldFrom(position)),
        ends_data_(position + bytes_.size() == data.Size()),
        number_(target == FieldTarget::Number) {}

  // Appends the field's bytes to `field` and returns the count of bytes
  // consumed, or 0 when the general path must decide.
  std::size_t Read(RawField& field) {
    SkipBlanksAndZeros();
    if (i_ == bytes_.size() || !StartsRun(bytes_[i_])) return 0;
    if (!AppendRun(field)) return 0;
    if (i_ == bytes_.size()) return ends_data_ ? i_ : 0;
    const char c = bytes_[i_];
    if (IsSeparator(c)) return i_ + 1;
    if (c == kCr) return AfterLineEnd();
    if (c == kEndOfFile) return 0;
    return AfterBlank();
  }

 private:
  // Bytes that open a field's run in the leading state; a quotation mark, a
  // separator, a CR or a 1A there is left to the general path.
  static bool StartsRun(char c) {
    return c != kQuote && !IsSeparator(c) && c != kCr && c != kEndOfFile;
  }

  void SkipBlanksAndZeros() {
    while (i_ < bytes_.size() && (bytes_[i_] == kBlank || bytes_[i_] == '\0')) ++i_;
  }

  // Appends field bytes up to the next stop byte, dropping 00 bytes on the way;
  // false when the field would grow beyond the limit.
  bool AppendRun(RawField& field) {
    const StopTable& stops = number_ ? kNumberStops : kTextStops;
    for (;;) {
      const std::size_t from = i_;
      while (i_ < bytes_.size() && !stops[static_cast<unsigned char>(bytes_[i_])]) ++i_;
      if (field.bytes.size() + (i_ - from) > kMaxFieldBytes) return false;
      field.bytes.append(bytes_.data() + from, i_ - from);
      if (i_ == bytes_.size() || bytes_[i_] != '\0') return true;
      ++i_;
    }
  }

  // The CR at i_ ends the field; an LF after it is consumed too.
  std::size_t AfterLineEnd() {
    ++i_;
    if (i_ < bytes_.size()) return bytes_[i_] == kLf ? i_ + 1 : i_;
    return ends_data_ ? i_ : 0;
  }

  // A blank ends a number: blanks and 00 bytes after it are skipped, a "," ":"
  // or CR after them is consumed, any other byte (a 1A too) is left in place.
  std::size_t AfterBlank() {
    SkipBlanksAndZeros();
    if (i_ == bytes_.size()) return ends_data_ ? i_ : 0;
    const char c = bytes_[i_];
    if (IsSeparator(c)) return i_ + 1;
    if (c == kCr) return AfterLineEnd();
    return i_;
  }

  std::string_view bytes_;  // from the field's first position to the window's end
  bool ends_data_;          // the window reaches Size(): nothing lies beyond bytes_
  bool number_;
  std::size_t i_ = 0;
};

}  // namespace

void ReadField(InputBytes& data, std::size_t& position, FieldTarget target, RawField& field) {
  if (position >= data.Size()) Raise(ErrorNumber::ReadPastEnd);
  field.bytes.clear();
  field.quoted = false;
  const std::size_t consumed = CommonField(data, position, target).Read(field);
  if (consumed == 0) return ReadFieldByteByByte(data, position, target, field);
  position += consumed;
}

void ReadField(std::string_view data, std::size_t& position, FieldTarget target, RawField& field) {
  InputBytes bytes(data);
  ReadField(bytes, position, target, field);
}

std::string FieldText(const RawField& field) {
  if (field.quoted) return field.bytes;
  const std::size_t last = field.bytes.find_last_not_of(kBlank);
  return last == std::string::npos ? std::string() : field.bytes.substr(0, last + 1);
}

}  // namespace textio
