#include <cassert>
#include <cmath>
#include <cstring>

#include "common/error_number.h"
#include "textio/number_digits.h"
#include "textio/number_text.h"

namespace textio {
namespace {

// The precision of a print form: P significant digits, its exponent letter and
// the fewest exponent digits.
struct PrintPrecision {
  int digits;
  char letter;
  int exponent_digits;
};

constexpr PrintPrecision kSinglePrint{6, 'E', 2};
constexpr PrintPrecision kDoublePrint{15, 'D', 3};

// The print form, rounded to P significant digits with trailing zeros removed
// (D of k digits, E the power of ten of its first digit):
//   plain when 0 <= E < P: 123.4 gives " 123.4 ", 1000000 in single " 1E+06 "
//   plain when E < 0 and (-E - 1) + k <= P: 0.000123 gives " .000123 "
//   otherwise exponent form: 1/30 in double gives " 3.33333333333333D-002 ".
std::size_t FormatPrint(double value, PrintPrecision precision, char* out) {
  if (!std::isfinite(value)) common::Raise(common::ErrorNumber::Overflow);
  char* p = out;
  if (value == 0.0) {
    std::memcpy(out, " 0 ", 3);
    return 3;
  }
  *p++ = value < 0.0 ? '-' : ' ';
  char d[16];
  const int e = digits::RoundSignificant(std::fabs(value), precision.digits, d);
  int k = precision.digits;
  while (k > 1 && d[k - 1] == '0') --k;

  if (e >= 0 && e < precision.digits) {
    for (int i = 0; i <= e; ++i) *p++ = i < k ? d[i] : '0';
    if (k > e + 1) {
      *p++ = '.';
      for (int i = e + 1; i < k; ++i) *p++ = d[i];
    }
  } else if (e < 0 && (-e - 1) + k <= precision.digits) {
    *p++ = '.';
    for (int i = 0; i < -e - 1; ++i) *p++ = '0';
    for (int i = 0; i < k; ++i) *p++ = d[i];
  } else {
    *p++ = d[0];
    if (k > 1) {
      *p++ = '.';
      for (int i = 1; i < k; ++i) *p++ = d[i];
    }
    p = digits::WriteExponent(p, precision.letter, e, precision.exponent_digits);
  }
  *p++ = ' ';
  assert(static_cast<std::size_t>(p - out) <= kMaxNumberText);
  return static_cast<std::size_t>(p - out);
}

}  // namespace

std::size_t FormatPrintForm(float value, char* out) {
  return FormatPrint(static_cast<double>(value), kSinglePrint, out);
}

std::size_t FormatPrintForm(double value, char* out) {
  return FormatPrint(value, kDoublePrint, out);
}

std::string PrintForm(float value) {
  char buf[kMaxNumberText];
  return std::string(buf, FormatPrintForm(value, buf));
}

std::string PrintForm(double value) {
  char buf[kMaxNumberText];
  return std::string(buf, FormatPrintForm(value, buf));
}

std::string NumberToText(double value) {
  char buf[kMaxNumberText];
  return std::string(buf, FormatPrintForm(value, buf) - 1);
}

}  // namespace textio
