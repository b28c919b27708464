#include <bit>
#include <cstdint>

#include "textio/number_digits.h"

namespace textio::digits {
namespace {

using Wide = unsigned __int128;

constexpr int kMaxPower = 27;  // 5^27 < 2^63

constexpr std::uint64_t Power(std::uint64_t base, int n) {
  std::uint64_t p = 1;
  for (int i = 0; i < n; ++i) p *= base;
  return p;
}

constexpr std::uint64_t kPow5[kMaxPower + 1] = {
    Power(5, 0),  Power(5, 1),  Power(5, 2),  Power(5, 3),  Power(5, 4),  Power(5, 5),
    Power(5, 6),  Power(5, 7),  Power(5, 8),  Power(5, 9),  Power(5, 10), Power(5, 11),
    Power(5, 12), Power(5, 13), Power(5, 14), Power(5, 15), Power(5, 16), Power(5, 17),
    Power(5, 18), Power(5, 19), Power(5, 20), Power(5, 21), Power(5, 22), Power(5, 23),
    Power(5, 24), Power(5, 25), Power(5, 26), Power(5, 27)};

constexpr std::uint64_t kPow10[18] = {
    Power(10, 0),  Power(10, 1),  Power(10, 2),  Power(10, 3),  Power(10, 4),  Power(10, 5),
    Power(10, 6),  Power(10, 7),  Power(10, 8),  Power(10, 9),  Power(10, 10), Power(10, 11),
    Power(10, 12), Power(10, 13), Power(10, 14), Power(10, 15), Power(10, 16), Power(10, 17)};

int BitWidth(Wide v) {
  const auto high = static_cast<std::uint64_t>(v >> 64);
  return static_cast<int>(high != 0 ? 64 + std::bit_width(high)
                                    : std::bit_width(static_cast<std::uint64_t>(v)));
}

// x = m * 2^q divided by 10^s: the integer part and whether the fraction is a half
// or more, in exact integer arithmetic. False when the numbers would not fit in
// 128 bits. With 10^s = 5^s * 2^s:
//   s <= 0: m * 5^-s * 2^(q - s), a shift of an exact product;
//   s > 0:  m * 2^(q - s) / 5^s, or m / (5^s * 2^(s - q)), an exact division.
bool DivideByPowerOf10(std::uint64_t m, int q, int s, Wide& whole, bool& up) {
  if (s < -kMaxPower || s > kMaxPower) return false;
  if (s <= 0) {
    const Wide product = static_cast<Wide>(m) * kPow5[-s];
    const int shift = q - s;
    if (shift >= 0) {
      if (BitWidth(product) + shift > 127) return false;
      whole = product << shift;
      up = false;
    } else if (-shift >= 127) {
      whole = 0;
      up = false;  // product < 2^116: the fraction is below a half
    } else {
      whole = product >> -shift;
      const Wide rest = product & ((static_cast<Wide>(1) << -shift) - 1);
      up = rest >= static_cast<Wide>(1) << (-shift - 1);
    }
    return true;
  }
  const int shift = q - s;
  Wide numerator = m;
  Wide denominator = kPow5[s];
  if (shift >= 0) {
    if (static_cast<int>(std::bit_width(m)) + shift > 127) return false;
    numerator <<= shift;
  } else {
    if (BitWidth(denominator) - shift > 126) return false;
    denominator <<= -shift;
  }
  whole = numerator / denominator;
  up = 2 * (numerator % denominator) >= denominator;
  return true;
}

}  // namespace

bool FastRoundSignificant(double x, int n, char* out, int& exponent) {
  if (n < 1 || n > 17) return false;
  // x = m * 2^q with 2^(binary - 1) <= x < 2^binary.
  const auto bits = std::bit_cast<std::uint64_t>(x);
  const auto biased = static_cast<int>(bits >> 52);
  std::uint64_t m = bits & ((std::uint64_t{1} << 52) - 1);
  int q = -1074;
  int binary = static_cast<int>(std::bit_width(m)) - 1074;
  if (biased != 0) {
    m |= std::uint64_t{1} << 52;
    q = biased - 1075;
    binary = biased - 1022;
  }
  const std::uint64_t low = kPow10[n - 1];
  const std::uint64_t high = kPow10[n];
  // floor(log10(2^(binary - 1))) is E or E - 1, as 2^(binary - 1) <= x < 2^binary.
  int e = ((binary - 1) * 78913) >> 18;
  Wide whole = 0;
  bool up = false;
  for (int attempt = 0; attempt < 2; ++attempt, ++e) {
    if (!DivideByPowerOf10(m, q, e - n + 1, whole, up)) return false;
    if (whole < high) break;
  }
  if (whole < low || whole >= high) return false;
  auto digits = static_cast<std::uint64_t>(whole);
  if (up && ++digits == high) {
    digits = low;
    ++e;
  }
  for (int i = n - 1; i >= 0; --i) {
    out[i] = static_cast<char>('0' + digits % 10);
    digits /= 10;
  }
  exponent = e;
  return true;
}

}  // namespace textio::digits
