#include "textio/field_number.h"

#include <locale.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "common/error_number.h"

namespace textio {
namespace {

using common::ErrorNumber;
using common::Raise;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsSign(char c) { return c == '+' || c == '-'; }
bool IsExponentLetter(char c) { return c == 'E' || c == 'e' || c == 'D' || c == 'd'; }

// The conversion runs in the C locale whatever the process locale says, so that
// "." is always the decimal point.
locale_t CLocale() {
  static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", locale_t{});
  return c_locale;
}

// Appends "E", the sign and the digits of an exponent whose letter has been
// seen; an exponent without digits adds nothing ("1E+" reads 1).
void AppendExponent(std::string_view after_letter, std::string& clean) {
  std::size_t j = 0;
  std::string exponent = "E";
  if (j < after_letter.size() && IsSign(after_letter[j])) exponent.push_back(after_letter[j++]);
  const std::size_t first_digit = j;
  while (j < after_letter.size() && IsDigit(after_letter[j])) exponent.push_back(after_letter[j++]);
  if (j > first_digit) clean += exponent;
}

// Copies the number form at the start of `text` into `clean`, in a form that
// strtold reads exactly: "-1.5D-005x" gives "-1.5E-005", "1E+" gives "1".
// Returns whether a digit or the point was seen.
bool CleanNumber(std::string_view text, std::string& clean) {
  clean.clear();
  std::size_t i = 0;
  if (i < text.size() && IsSign(text[i])) clean.push_back(text[i++]);
  bool point = false;
  bool digits = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (IsDigit(c)) {
      digits = true;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
    clean.push_back(c);
  }
  if (!digits) {
    clean.assign(1, '0');  // "." and "-." read 0
    return point;
  }
  if (i < text.size() && IsExponentLetter(text[i])) AppendExponent(text.substr(i + 1), clean);
  return true;
}

float ToSingle(long double value) {
  const float stored = static_cast<float>(value);
  if (std::isinf(stored)) Raise(ErrorNumber::BadNumberField);
  return stored;
}

double ToDouble(long double value) {
  const double stored = static_cast<double>(value);
  if (std::isinf(stored)) Raise(ErrorNumber::BadNumberField);
  return stored;
}

const RawField& NumberField(const RawField& field) {
  if (field.bytes.empty() || field.quoted) Raise(ErrorNumber::BadNumberField);
  return field;
}

}  // namespace

long double ParseNumberText(std::string_view text) {
  thread_local std::string clean;  // reused: no allocation per number
  if (!CleanNumber(text, clean)) Raise(ErrorNumber::BadNumberField);
  const long double value = strtold_l(clean.c_str(), nullptr, CLocale());
  if (std::isinf(value)) Raise(ErrorNumber::BadNumberField);
  return value;
}

float FieldSingle(const RawField& field) {
  return ToSingle(ParseNumberText(NumberField(field).bytes));
}

double FieldDouble(const RawField& field) {
  return ToDouble(ParseNumberText(NumberField(field).bytes));
}

}  // namespace textio
