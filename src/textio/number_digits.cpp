#include "textio/number_digits.h"

#include <bit>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace textio::digits {
namespace {

// A scratch buffer on the stack, or on the heap for fields wider than any the
// program uses.
class Scratch {
 public:
  explicit Scratch(std::size_t size) {
    if (size > sizeof local_) {
      heap_.resize(size);
      data_ = heap_.data();
    }
  }
  char* data() { return data_; }

 private:
  char local_[160];
  std::string heap_;
  char* data_ = local_;
};

// to_chars rounds correctly (half to even) to the digits it is asked for. Asked
// for three guard digits beyond the rounding position, it decides the rounding
// of the exact value unless the guard reads "500": then the exact value lies
// within half a unit of the last guard digit from the halfway point, and only
// the exact expansion can tell (1.1249996 and 1.1250004 to three digits both
// read "1.12500"). A guard of "000" after a carry is sound: the exact
// next digit was 9, and the carry already gave the rounded-up digits.
enum class Guard { kDown, kUp, kExact };

Guard ReadGuard(const char* guard) {
  const int g = (guard[0] - '0') * 100 + (guard[1] - '0') * 10 + (guard[2] - '0');
  if (g == 500) return Guard::kExact;
  return g > 500 ? Guard::kUp : Guard::kDown;
}

// The number of digits after the point in x's exact decimal expansion: with
// x = m * 2^q and m odd there are max(0, -q) of them (0.375 = 3 * 2^-3 has 3).
int FractionDigits(double x) {
  int q = 0;
  const double m = std::frexp(x, &q);
  const auto mantissa = static_cast<std::uint64_t>(std::ldexp(m, 53));
  q = q - 53 + std::countr_zero(mantissa);
  return q < 0 ? -q : 0;
}

// Whether the digit `index` places after the first significant digit of x's exact
// expansion is 5 or more; `exponent` is the power of ten of the first digit. The
// expansion has exponent + 1 + FractionDigits(x) significant digits (at most 767),
// and printf writes them all exactly when asked for no more.
[[gnu::noinline]] bool ExactSignificantRoundsUp(double x, int index, int exponent) {
  const int count = exponent + 1 + FractionDigits(x);
  if (index >= count) return false;
  char buf[800];
  std::snprintf(buf, sizeof buf, "%.*e", count - 1, x);
  return buf[index == 0 ? 0 : index + 1] >= '5';
}

// Whether the digit `index` places after the point of x's exact expansion is 5 or
// more (at most 309 integer and 1074 fraction digits).
[[gnu::noinline]] bool ExactFractionRoundsUp(double x, int index) {
  const int count = FractionDigits(x);
  if (index >= count) return false;
  char buf[1400];
  std::snprintf(buf, sizeof buf, "%.*f", count, x);
  const char* point = std::strchr(buf, '.');
  assert(point != nullptr);
  return point[1 + index] >= '5';
}

// Whether the digits round up, from the three guard digits, asking the exact
// expansion only when they read "500".
template <class Exact>
bool RoundsUp(const char* guard, Exact exact) {
  switch (ReadGuard(guard)) {
    case Guard::kDown:
      return false;
    case Guard::kUp:
      return true;
    case Guard::kExact:
      return exact();
  }
  return false;
}

// Adds one unit in the last of `count` digits. Returns true on a carry out of the
// first digit, which leaves every digit "0".
bool Increment(char* digits, int count) {
  for (int i = count - 1; i >= 0; --i) {
    if (digits[i] != '9') {
      ++digits[i];
      return false;
    }
    digits[i] = '0';
  }
  return true;
}

int ParseExponent(const char* p) {
  const bool negative = *p == '-';
  int e = 0;
  for (++p; *p >= '0' && *p <= '9'; ++p) e = e * 10 + (*p - '0');
  return negative ? -e : e;
}

}  // namespace

int RoundSignificant(double x, int n, char* out) {
  assert(x > 0.0 && n >= 0);
  if (int exponent = 0; FastRoundSignificant(x, n, out, exponent)) return exponent;
  const auto width = static_cast<std::size_t>(n) + 16;
  Scratch scratch(width);
  char* buf = scratch.data();
  // "d.ddd...e+XX" with n + 3 significant digits.
  const auto result = std::to_chars(buf, buf + width, x, std::chars_format::scientific, n + 2);
  assert(result.ec == std::errc{});
  *result.ptr = '\0';
  buf[1] = buf[0];  // close up the point: digits start at buf + 1
  const char* all = buf + 1;
  int exponent = ParseExponent(all + n + 4);

  const bool up = RoundsUp(all + n, [&] { return ExactSignificantRoundsUp(x, n, exponent); });
  if (n == 0) return up ? exponent + 1 : exponent;
  std::memcpy(out, all, static_cast<std::size_t>(n));
  if (up && Increment(out, n)) {
    out[0] = '1';
    ++exponent;
  }
  return exponent;
}

int RoundFixed(double x, int a, char* out) {
  assert(x > 0.0 && a >= 0);
  const auto width = static_cast<std::size_t>(a) + 330;
  Scratch scratch(width);
  char* buf = scratch.data();
  // "iii.fff...ggg" with a + 3 fraction digits; "0.fff...ggg" below 1.
  [[maybe_unused]] const auto result =
      std::to_chars(buf, buf + width, x, std::chars_format::fixed, a + 3);
  assert(result.ec == std::errc{});
  const char* point = std::strchr(buf, '.');
  assert(point != nullptr && point < result.ptr);
  int whole = static_cast<int>(point - buf);
  const char* first = buf;
  if (whole == 1 && buf[0] == '0') {
    whole = 0;
    ++first;
  }
  std::memcpy(out, first, static_cast<std::size_t>(whole));
  std::memcpy(out + whole, point + 1, static_cast<std::size_t>(a));

  const bool up = RoundsUp(point + 1 + a, [&] { return ExactFractionRoundsUp(x, a); });
  if (up && Increment(out, whole + a)) {
    std::memmove(out + 1, out, static_cast<std::size_t>(whole + a));
    out[0] = '1';
    ++whole;
  }
  return whole;
}

char* WriteExponent(char* p, char letter, int exponent, int min_digits) {
  *p++ = letter;
  *p++ = exponent < 0 ? '-' : '+';
  const int magnitude = exponent < 0 ? -exponent : exponent;
  char reversed[8];
  int count = 0;
  for (int m = magnitude; m > 0 || count < min_digits; m /= 10) {
    reversed[count++] = static_cast<char>('0' + m % 10);
  }
  while (count > 0) *p++ = reversed[--count];
  return p;
}

}  // namespace textio::digits
