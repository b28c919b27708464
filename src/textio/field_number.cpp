#include "textio/field_number.h"

#include <locale.h>

#include <cmath>
#include <cstdint>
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

// The value of a cleaned number text with at most 19 significant digits and a
// decimal exponent within +-27, found without strtold: the digits form an
// integer M < 10^19 < 2^64 and 10^k is exact for k <= 27 (5^27 < 2^64), so the
// one product or quotient M x 10^k or M / 10^k is the correctly rounded extended
// value, the same value strtold finds. Returns false for any other text.
bool ShortDecimal(const std::string& clean, long double& value) {
  static constexpr long double kPowers[] = {1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,
                                            1e7L,  1e8L,  1e9L,  1e10L, 1e11L, 1e12L, 1e13L,
                                            1e14L, 1e15L, 1e16L, 1e17L, 1e18L, 1e19L, 1e20L,
                                            1e21L, 1e22L, 1e23L, 1e24L, 1e25L, 1e26L, 1e27L};
  constexpr int kMostDigits = 19;
  constexpr int kLargestPower = 27;
  std::size_t i = 0;
  const bool negative = clean[0] == '-';
  if (IsSign(clean[0])) ++i;
  std::uint64_t digits = 0;
  int significant = 0;
  int scale = 0;  // the decimal exponent of the last digit read
  bool point = false;
  for (; i < clean.size() && clean[i] != 'E'; ++i) {
    const char c = clean[i];
    if (c == '.') {
      point = true;
      continue;
    }
    if (digits != 0 || c != '0') {
      if (++significant > kMostDigits) return false;
      digits = digits * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (point) --scale;
  }
  if (i < clean.size()) {  // "E", an optional sign, then at least one digit
    const bool down = clean[++i] == '-';
    if (IsSign(clean[i])) ++i;
    int exponent = 0;
    for (; i < clean.size(); ++i) {
      exponent = exponent * 10 + (clean[i] - '0');
      if (exponent > 10000) return false;
    }
    scale += down ? -exponent : exponent;
  }
  if (digits != 0 && (scale < -kLargestPower || scale > kLargestPower)) return false;
  const auto m = static_cast<long double>(digits);
  if (digits == 0) {
    value = m;  // a zero keeps its sign whatever its exponent
  } else {
    value = scale < 0 ? m / kPowers[-scale] : m * kPowers[scale];
  }
  if (negative) value = -value;
  return true;
}

const RawField& NumberField(const RawField& field) {
  if (field.bytes.empty() || field.quoted) Raise(ErrorNumber::BadNumberField);
  return field;
}

}  // namespace

long double ParseNumberText(std::string_view text) {
  thread_local std::string clean;  // reused: no allocation per number
  if (!CleanNumber(text, clean)) Raise(ErrorNumber::BadNumberField);
  long double value = 0;
  if (ShortDecimal(clean, value)) return value;
  value = strtold_l(clean.c_str(), nullptr, CLocale());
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
