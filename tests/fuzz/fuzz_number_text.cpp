// The number text against an exact decimal reference. The reference digits come
// from printf's exact expansion of the binary value (every digit of it), rounded
// on the next digit as the program rounds (5 to 9 round up). The input picks a
// value: raw double or float bits, a dyadic fraction (halfway cases for every
// digit count), a decimal with a final 5 (near-halfway cases), or a subnormal.
// Checked, for the value and its negation:
//  - the 128-bit fast path, and the significant and fixed rounding, give the
//    reference digits for every digit count;
//  - both print forms hold the reference digits to 6 or 15 places, trailing
//    zeros removed, in the plain or the exponent form their rule asks for, with
//    at least two (E) or three (D) exponent digits; -0 prints as 0;
//  - every pattern the program writes holds the reference digits.

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "textio/number_digits.h"
#include "textio/number_text.h"

namespace {

[[noreturn]] void Fail(const char* what, double x) {
  std::fprintf(stderr, "property failed: %s for %.17g (%a)\n", what, x, x);
  std::abort();
}

// Digits rounded on the next one: "12345" to 3 is "123" (next 4), "12350" to 3 is
// "124". Returns true on a carry out of the first digit ("999" -> "000").
bool RoundDigits(std::string& digits, std::size_t n, char next) {
  digits.resize(n, '0');
  if (next < '5') return false;
  for (std::size_t i = n; i-- > 0;) {
    if (digits[i] != '9') {
      ++digits[i];
      return false;
    }
    digits[i] = '0';
  }
  return true;
}

struct Significant {
  std::string digits;
  int exponent;  // the power of ten of the first digit
};

// Every digit of x > 0 (at most 767 significant, 1074 after the point), from
// printf, which expands a binary value exactly. Made once per value.
struct Exact {
  double x = 0;
  std::string significant;  // all significant digits
  int exponent = 0;         // the power of ten of the first
  std::string whole;        // the integer digits, none when the integer part is zero
  std::string fraction;     // the digits after the point

  void Expand(double value) {
    if (value == x) return;
    x = value;
    static char buf[2000];
    std::snprintf(buf, sizeof buf, "%.800e", x);
    significant.assign(1, buf[0]);
    const char* p = buf + 2;
    while (*p >= '0' && *p <= '9') significant += *p++;
    exponent = std::atoi(p + 1);
    std::snprintf(buf, sizeof buf, "%.1100f", x);
    const char* point = std::strchr(buf, '.');
    whole.assign(buf, static_cast<std::size_t>(point - buf));
    if (whole == "0") whole.clear();
    fraction.assign(point + 1);
  }
};

Exact& ExactOf(double x) {
  static Exact exact;
  exact.Expand(x);
  return exact;
}

// x > 0 to n significant digits.
Significant ReferenceSignificant(double x, int n) {
  const Exact& e = ExactOf(x);
  const auto count = static_cast<std::size_t>(n);
  Significant s{e.significant.substr(0, count), e.exponent};
  const char next = count < e.significant.size() ? e.significant[count] : '0';
  if (RoundDigits(s.digits, count, next)) {
    if (n > 0) s.digits[0] = '1';
    ++s.exponent;
  }
  return s;
}

// x > 0 to a digits after the point: the integer digits (none when zero), then a.
std::string ReferenceFixed(double x, int a) {
  const Exact& e = ExactOf(x);
  const auto count = static_cast<std::size_t>(a);
  std::string digits = e.whole + e.fraction.substr(0, count);
  if (RoundDigits(digits, digits.size(), e.fraction[count])) digits.insert(digits.begin(), '1');
  return digits;
}

std::string StripTrailingZeros(std::string digits) {
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  return digits;
}

void CheckDigitPaths(double x) {
  for (int n = 0; n <= 20; ++n) {
    const Significant want = ReferenceSignificant(x, n);
    char out[32];
    const int e = textio::digits::RoundSignificant(x, n, out);
    if (e != want.exponent || std::string(out, static_cast<std::size_t>(n)) != want.digits)
      Fail("significant digits", x);
    int fast_e = 0;
    if (textio::digits::FastRoundSignificant(x, n, out, fast_e) &&
        (fast_e != want.exponent || std::string(out, static_cast<std::size_t>(n)) != want.digits))
      Fail("fast significant digits", x);
  }
  if (x >= 1e30) return;  // fixed forms of huge values are 300 digits of the same rule
  for (int a = 0; a <= 12; ++a) {
    char out[400];
    const int whole = textio::digits::RoundFixed(x, a, out);
    if (std::string(out, static_cast<std::size_t>(whole + a)) != ReferenceFixed(x, a))
      Fail("fixed digits", x);
  }
}

// The digits and the power of ten of the first one in a number text such as
// " 1.5", "-.0012", "3.5D-005" or " 1.2340E+02": leading zeros are not digits.
struct Read {
  std::string digits;
  int exponent = 0;
  char letter = 0;
  int exponent_digits = 0;
};

Read ReadNumberText(std::string_view text) {
  Read r;
  int point_at = -1;
  int count = 0;  // digits seen, leading zeros included
  int leading = 0;
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '-')) ++i;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '.') {
      point_at = count;
    } else if (c >= '0' && c <= '9') {
      if (r.digits.empty() && c == '0') {
        ++leading;
      } else {
        r.digits += c;
      }
      ++count;
    } else {
      break;
    }
  }
  if (point_at < 0) point_at = count;
  r.exponent = point_at - leading - 1;
  if (i < text.size() && (text[i] == 'E' || text[i] == 'D')) {
    r.letter = text[i];
    const std::size_t digits_from = i + 2;
    std::size_t j = digits_from;
    while (j < text.size() && text[j] >= '0' && text[j] <= '9') ++j;
    r.exponent_digits = static_cast<int>(j - digits_from);
    const int e = std::atoi(std::string(text.substr(digits_from, j - digits_from)).c_str());
    r.exponent += text[i + 1] == '-' ? -e : e;
  }
  return r;
}

void CheckPrintForm(double shown, const std::string& text, int precision, char letter) {
  if (shown == 0.0) {
    if (text != " 0 ") Fail("print form of zero", shown);
    return;
  }
  if (text.front() != (shown < 0 ? '-' : ' ') || text.back() != ' ') Fail("print form sign", shown);
  const Significant want = ReferenceSignificant(std::fabs(shown), precision);
  const std::string digits = StripTrailingZeros(want.digits);
  const Read got = ReadNumberText(text);
  if (StripTrailingZeros(got.digits) != digits || got.exponent != want.exponent)
    Fail("print form digits", shown);
  const int e = want.exponent;
  const int k = static_cast<int>(digits.size());
  const bool plain = (e >= 0 && e < precision) || (e < 0 && (-e - 1) + k <= precision);
  if (plain != (got.letter == 0)) Fail("print form shape", shown);
  if (!plain && (got.letter != letter || got.exponent_digits < (letter == 'D' ? 3 : 2)))
    Fail("print form exponent", shown);
}

// An exponent pattern "##.####^^^^" holds 1 + `after` significant digits.
void CheckExponentPattern(double magnitude, const std::string& text, int after) {
  if (magnitude == 0.0 || text.front() == '%') return;
  const Significant want = ReferenceSignificant(magnitude, 1 + after);
  const Read got = ReadNumberText(text);
  if (got.digits + std::string(static_cast<std::size_t>(1 + after) - got.digits.size(), '0') !=
          want.digits ||
      got.exponent != want.exponent)
    Fail("exponent pattern digits", magnitude);
}

// "####.###": three digits after the point, or "%" and the print form when too wide.
void CheckFixedPattern(double magnitude, const std::string& text) {
  if (magnitude == 0.0 || text.front() == '%') return;
  std::string digits;
  for (const char c : text)
    if (c >= '0' && c <= '9') digits += c;
  std::string want = ReferenceFixed(magnitude, 3);
  while (digits.size() > 3 && digits.front() == '0') digits.erase(0, 1);
  while (want.size() > 3 && want.front() == '0') want.erase(0, 1);
  if (digits != want) Fail("fixed pattern digits", magnitude);
}

void CheckValue(double x, bool digit_paths) {
  if (!std::isfinite(x)) return;
  if (x != 0.0 && digit_paths) CheckDigitPaths(std::fabs(x));
  CheckPrintForm(x, textio::PrintForm(x), 15, 'D');
  static const textio::NumberPattern kWide("##.####^^^^");
  static const textio::NumberPattern kNarrow("##.##^^^^");
  std::string out;
  kWide.Append(x, out);
  CheckExponentPattern(std::fabs(x), out, 4);
  out.clear();
  kNarrow.Append(x, out);
  CheckExponentPattern(std::fabs(x), out, 2);
  if (std::fabs(x) < 1e30)
    CheckFixedPattern(std::fabs(x), textio::FormatWithPattern("####.###", x));

  const float f = static_cast<float>(x);
  if (!std::isfinite(f)) return;
  const auto shown = static_cast<double>(f);
  CheckPrintForm(shown, textio::PrintForm(f), 6, 'E');
  out.clear();
  kWide.Append(f, out);
  CheckExponentPattern(std::fabs(shown), out, 4);
  if (std::fabs(shown) < 1e30)
    CheckFixedPattern(std::fabs(shown), textio::FormatWithPattern("####.###", f));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 9) return 0;
  std::uint64_t bits = 0;
  std::memcpy(&bits, data + 1, 8);
  double x = 0;
  switch (data[0] % 5) {
    case 0:
      x = std::bit_cast<double>(bits);
      break;
    case 1:
      x = static_cast<double>(std::bit_cast<float>(static_cast<std::uint32_t>(bits)));
      break;
    case 2:  // m / 2^k: 0.125 and 100.0625 are halfway at some digit
      x = std::ldexp(static_cast<double>(static_cast<std::int32_t>(bits)),
                     -static_cast<int>((bits >> 32) % 60));
      break;
    case 3:  // (10 m + 5) / 10^k, the nearest double: just above or below halfway
      x = (static_cast<double>(static_cast<std::int32_t>(bits)) * 10 + 5) /
          std::pow(10.0, static_cast<double>((bits >> 32) % 25));
      break;
    default:
      x = std::bit_cast<double>(bits & ((std::uint64_t{1} << 52) - 1));  // subnormal
  }
  CheckValue(x, true);
  CheckValue(-x, false);  // the digits of |x| are checked already
  return 0;
}
