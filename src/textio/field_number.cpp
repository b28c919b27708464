#include "textio/field_number.h"

#include <locale.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/error_number.h"
#include "textio/field_general.h"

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

// The exact powers of ten in extended precision (5^27 < 2^64), and the most
// significant digits an integer below 2^64 always holds.
constexpr long double kPowers[] = {1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,
                                   1e7L,  1e8L,  1e9L,  1e10L, 1e11L, 1e12L, 1e13L,
                                   1e14L, 1e15L, 1e16L, 1e17L, 1e18L, 1e19L, 1e20L,
                                   1e21L, 1e22L, 1e23L, 1e24L, 1e25L, 1e26L, 1e27L};
constexpr int kMostDigits = 19;
constexpr int kLargestPower = 27;
constexpr int kLargestExponent = 10000;  // beyond it the exponent is left to strtold

// The form's sign and the length of its sign, digits and point; for a short
// one its value M x 10^scale, M < 10^19, |scale| <= 27 when M is not zero.
struct NumberForm {
  std::uint64_t digits = 0;  // M
  int scale = 0;
  bool negative = false;
  std::size_t mantissa_bytes = 0;
};

// Whether the short rule holds for a form of at most 19 significant digits: a
// zero whatever its exponent, any other M within the exact powers.
bool IsShort(const NumberForm& form) {
  return form.digits == 0 || (form.scale >= -kLargestPower && form.scale <= kLargestPower);
}

// The one product or quotient M x 10^scale or M / 10^-scale.
long double ShortFormValue(const NumberForm& form) {
  const auto m = static_cast<long double>(form.digits);
  long double value = m;  // a zero keeps its sign whatever its exponent
  if (form.digits != 0) value = form.scale < 0 ? m / kPowers[-form.scale] : m * kPowers[form.scale];
  return form.negative ? -value : value;
}

// The value of a cleaned number text with at most 19 significant digits and a
// decimal exponent within +-27, found without strtold: the digits form an
// integer M < 10^19 < 2^64 and 10^k is exact for k <= 27 (5^27 < 2^64), so the
// one product or quotient M x 10^k or M / 10^k is the correctly rounded extended
// value, the same value strtold finds. Returns false for any other text.
bool ShortDecimal(const std::string& clean, long double& value) {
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
      if (exponent > kLargestExponent) return false;
    }
    scale += down ? -exponent : exponent;
  }
  const NumberForm form{digits, scale, negative, 0};
  if (!IsShort(form)) return false;
  value = ShortFormValue(form);
  return true;
}

// Adds the exponent after a letter to `scale`: an optional sign, then digits;
// without digits it adds nothing ("1E+" reads 1). False when it is beyond the
// largest exponent the short rule takes.
bool AddExponent(const char* p, const char* end, int& scale) {
  const bool down = p != end && *p == '-';
  if (p != end && IsSign(*p)) ++p;
  int exponent = 0;
  for (; p != end && IsDigit(*p); ++p) {
    exponent = exponent * 10 + (*p - '0');
    if (exponent > kLargestExponent) return false;
  }
  scale += down ? -exponent : exponent;
  return true;
}

// How many of the eight bytes at `p` are digits before the first that is not:
// a byte is a digit when its high half is 3 and its low half below 10, found
// for all eight at once ("2057.142" gives 4).
int LeadingDigitsOfEight(const char* p) {
  std::uint64_t v = 0;
  std::memcpy(&v, p, sizeof v);
  const std::uint64_t t = v ^ 0x3030303030303030;  // a digit becomes 00..09
  const std::uint64_t not_digit =
      (t & 0xF0F0F0F0F0F0F0F0) |
      (((t & 0x0F0F0F0F0F0F0F0F) + 0x0606060606060606) & 0xF0F0F0F0F0F0F0F0);
  return not_digit == 0 ? 8 : __builtin_ctzll(not_digit) / 8;  // the first byte is the lowest
}

const char* SkipDigits(const char* p, const char* end) {
  while (end - p >= 8) {
    const int digits = LeadingDigitsOfEight(p);
    p += digits;
    if (digits < 8) return p;
  }
  while (p != end && IsDigit(*p)) ++p;
  return p;
}

const char* SkipZeros(const char* p, const char* end) {
  while (p != end && *p == '0') ++p;
  return p;
}

// Eight digit bytes as their number, in three multiplications instead of eight
// dependent steps: "12345678" gives 12345678.
std::uint64_t EightDigits(const char* p) {
  std::uint64_t v = 0;
  std::memcpy(&v, p, sizeof v);
  v -= 0x3030303030303030;                              // bytes 0..9, first digit lowest
  v = (v * 10 + (v >> 8)) & 0x00FF00FF00FF00FF;         // pairs 0..99
  v = (v * 100 + (v >> 16)) & 0x0000FFFF0000FFFF;       // quads 0..9999
  return (v * 10000 + (v >> 32)) & 0x00000000FFFFFFFF;  // all eight
}

// `digits` followed by the decimal digits in [p, end), modulo 2^64.
std::uint64_t AppendDigits(std::uint64_t digits, const char* p, const char* end) {
  for (; end - p >= 8; p += 8) digits = digits * 100000000 + EightDigits(p);
  for (; p != end; ++p) digits = digits * 10 + static_cast<std::uint64_t>(*p - '0');
  return digits;
}

// How the number form at the start of a text reads: without a digit (error 58,
// or 0 for "." and "-."), by the short decimal rule, or only by strtold.
enum class FormKind { NoDigit, Short, Long };

// Reads the form [+|-] digits [. digits] [(E|e|D|d) [+|-] digits] straight from
// the field's text: the same digits and scale that ShortDecimal finds in the
// cleaned copy, without making one. The significant digits are those from the
// first non-zero one on (in "00.0120" they are "120", scale -4). A form is Long
// wherever ShortDecimal leaves the cleaned copy to strtold.
FormKind ReadNumberForm(std::string_view text, NumberForm& form) {
  const char* p = text.data();
  const char* const end = p + text.size();
  form.negative = p != end && *p == '-';
  if (p != end && IsSign(*p)) ++p;
  const char* const whole = p;
  const char* const whole_end = SkipDigits(whole, end);
  const char* fraction = whole_end;
  const char* fraction_end = whole_end;
  if (whole_end != end && *whole_end == '.') fraction_end = SkipDigits(++fraction, end);
  if (whole == whole_end && fraction == fraction_end) return FormKind::NoDigit;
  form.mantissa_bytes = static_cast<std::size_t>(fraction_end - text.data());
  form.scale = -static_cast<int>(fraction_end - fraction);
  const char* const first = SkipZeros(whole, whole_end);
  if (first == whole_end) {
    const char* const first_in_fraction = SkipZeros(fraction, fraction_end);
    if (fraction_end - first_in_fraction > kMostDigits) return FormKind::Long;
    form.digits = AppendDigits(0, first_in_fraction, fraction_end);
  } else {
    if ((whole_end - first) + (fraction_end - fraction) > kMostDigits) return FormKind::Long;
    form.digits = AppendDigits(AppendDigits(0, first, whole_end), fraction, fraction_end);
  }
  p = fraction_end;
  if (p != end && IsExponentLetter(*p) && !AddExponent(p + 1, end, form.scale)) {
    return FormKind::Long;
  }
  return IsShort(form) ? FormKind::Short : FormKind::Long;
}

// One cleaned copy per thread, reused: no allocation per number.
std::string& CleanScratch() {
  thread_local std::string clean;
  return clean;
}

long double CLibraryValue(const std::string& clean) {
  const long double value = strtold_l(clean.c_str(), nullptr, CLocale());
  if (std::isinf(value)) Raise(ErrorNumber::BadNumberField);
  return value;
}

// A long form's value: its cleaned copy is its sign, digits and point as they
// stand, then, as CleanNumber copies it, "E" and the exponent's sign and digits
// when it has digits.
long double LongFormValue(std::string_view text, const NumberForm& form) {
  std::string& clean = CleanScratch();
  clean.assign(text.data(), form.mantissa_bytes);
  const char* const end = text.data() + text.size();
  const char* const letter = text.data() + form.mantissa_bytes;
  if (letter != end && IsExponentLetter(*letter)) {
    const char* const sign = letter + 1;
    const char* const digits = sign != end && IsSign(*sign) ? sign + 1 : sign;
    const char* const digits_end = SkipDigits(digits, end);
    if (digits_end != digits) clean.append("E").append(sign, digits_end);
  }
  return CLibraryValue(clean);
}

const RawField& NumberField(const RawField& field) {
  if (field.bytes.empty() || field.quoted) Raise(ErrorNumber::BadNumberField);
  return field;
}

}  // namespace

long double ParseNumberTextInGeneral(std::string_view text) {
  std::string& clean = CleanScratch();
  if (!CleanNumber(text, clean)) Raise(ErrorNumber::BadNumberField);
  long double value = 0;
  if (ShortDecimal(clean, value)) return value;
  return CLibraryValue(clean);
}

long double ParseNumberText(std::string_view text) {
  if (text == "0") return 0.0L;  // most fields of a work file
  NumberForm form;
  switch (ReadNumberForm(text, form)) {
    case FormKind::Short:
      return ShortFormValue(form);
    case FormKind::Long:
      return LongFormValue(text, form);
    case FormKind::NoDigit:
      break;
  }
  return ParseNumberTextInGeneral(text);
}

float FieldSingle(const RawField& field) {
  return ToSingle(ParseNumberText(NumberField(field).bytes));
}

double FieldDouble(const RawField& field) {
  return ToDouble(ParseNumberText(NumberField(field).bytes));
}

}  // namespace textio
