// The field algorithm one byte at a time: ReadField's general path.

#include "common/error_number.h"
#include "textio/field_general.h"
#include "textio/text_file.h"

namespace textio {
namespace {

using common::ErrorNumber;
using common::Raise;

constexpr char kBlank = ' ';  // only the byte 20 is a blank; a tab is an ordinary byte
constexpr char kQuote = '"';
constexpr char kCr = '\r';
constexpr char kLf = '\n';
constexpr char kEndOfFile = '\x1a';

bool IsSeparator(char c) { return c == ',' || c == ':'; }

// The field algorithm as a small state machine over the bytes from the position.
// Each state handler takes one byte (never 00, never a final 1A) and returns true
// when that byte ended the field.
class FieldScanner {
 public:
  FieldScanner(InputBytes& data, std::size_t& position, FieldTarget target, RawField& field)
      : data_(data), position_(position), pos_(position), target_(target), field_(field) {}

  // Reads the field and moves the position after its last byte.
  void Run() {
    while (pos_ < data_.Size()) {
      const char c = data_.At(pos_);
      if (c == '\0') {
        ++pos_;  // a byte 00 is dropped wherever it occurs
        continue;
      }
      if (AtFinalEndOfFile()) {
        if (state_ == State::Leading) Fail(ErrorNumber::ReadPastEnd);
        break;
      }
      if (Step(c)) break;
    }
    position_ = pos_;
  }

 private:
  enum class State { Leading, Unquoted, Quoted, AfterQuote };

  bool AtFinalEndOfFile() { return pos_ + 1 == data_.Size() && data_.At(pos_) == kEndOfFile; }

  [[noreturn]] void Fail(ErrorNumber number) {
    position_ = pos_;
    Raise(number);
  }

  bool Step(char c) {
    switch (state_) {
      case State::Leading:
        return Leading(c);
      case State::Unquoted:
        return Unquoted(c);
      case State::Quoted:
        return Quoted(c);
      case State::AfterQuote:
        return AfterQuote(c);
    }
    return true;
  }

  // Blanks before the first byte are skipped; a quotation mark opens a quoted
  // field; an empty number field at "," or ":" is error 58, the separator kept.
  bool Leading(char c) {
    if (c == kBlank) return Take();
    if (c == kQuote) {
      field_.quoted = true;
      state_ = State::Quoted;
      return Take();
    }
    if (IsSeparator(c)) {
      if (target_ == FieldTarget::Number) Fail(ErrorNumber::BadNumberField);
      return TakeAndEnd();
    }
    if (c == kCr) return TakeLineEnd();
    state_ = State::Unquoted;
    return Append(c);
  }

  bool Unquoted(char c) {
    if (IsSeparator(c)) return TakeAndEnd();
    if (c == kCr) return TakeLineEnd();
    if (c == kBlank && target_ == FieldTarget::Number) return EndAtBlank();
    return Append(c);
  }

  // Inside quotation marks "," ":" and blanks are ordinary bytes, but a CR still
  // ends the field.
  bool Quoted(char c) {
    if (c == kQuote) {
      state_ = State::AfterQuote;
      return Take();
    }
    if (c == kCr) return TakeLineEnd();
    return Append(c);
  }

  // After the closing mark blanks are skipped and the next byte ends the field:
  // "\"ab\" x,y" reads "ab" and drops the x; the "," after it then ends an empty
  // field, and "y" is the field after that.
  bool AfterQuote(char c) {
    if (c == kBlank) return Take();
    if (c == kCr) return TakeLineEnd();
    return TakeAndEnd();
  }

  // A blank after a number's first byte ends the field. Further blanks are
  // skipped; a following "," ":" or CR is the field's end and is consumed; any
  // other byte is left as the start of the next field ("1 2" reads 1, then 2).
  bool EndAtBlank() {
    while (pos_ < data_.Size() && (data_.At(pos_) == kBlank || data_.At(pos_) == '\0')) ++pos_;
    if (pos_ >= data_.Size() || AtFinalEndOfFile()) return true;
    const char c = data_.At(pos_);
    if (IsSeparator(c)) return TakeAndEnd();
    if (c == kCr) return TakeLineEnd();
    return true;
  }

  bool Take() {
    ++pos_;
    return false;
  }

  bool TakeAndEnd() {
    ++pos_;
    return true;
  }

  // A CR ends the field; an LF directly after it is consumed too. An LF alone is
  // an ordinary byte.
  bool TakeLineEnd() {
    ++pos_;
    if (pos_ < data_.Size() && data_.At(pos_) == kLf) ++pos_;
    return true;
  }

  bool Append(char c) {
    if (field_.bytes.size() >= kMaxFieldBytes) Raise(ErrorNumber::FieldTooLong);
    field_.bytes.push_back(c);
    return Take();
  }

  InputBytes& data_;
  std::size_t& position_;  // the caller's position, written when the read ends
  std::size_t pos_;        // the byte being looked at
  FieldTarget target_;
  RawField& field_;
  State state_ = State::Leading;
};

}  // namespace

void ReadFieldByteByByte(InputBytes& data, std::size_t& position, FieldTarget target,
                         RawField& field) {
  if (position >= data.Size()) Raise(ErrorNumber::ReadPastEnd);
  field.bytes.clear();
  field.quoted = false;
  FieldScanner(data, position, target, field).Run();
}

}  // namespace textio
