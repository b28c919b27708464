// The rounding of number text checked against the exact decimal expansion, for
// values spread over the whole double range and for values crowded round the
// halfway points, where a fast conversion's own rounding could decide wrongly.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "textio/number_text.h"

namespace {

// The exact significant digits of x (x > 0) and the power of ten of the first.
struct Exact {
  std::string digits;
  int exponent;
};

Exact ExactExpansion(double x) {
  std::vector<char> buf(900);
  std::snprintf(buf.data(), buf.size(), "%.800e", x);
  const std::string text(buf.data());
  const std::size_t e = text.find('e');
  return {text.substr(0, 1) + text.substr(2, e - 2), std::stoi(text.substr(e + 1))};
}

// The first n digits rounded on digit n + 1 alone (5 to 9 round up).
Exact RoundHalfUp(const Exact& exact, int n) {
  Exact r{exact.digits.substr(0, static_cast<std::size_t>(n)), exact.exponent};
  if (exact.digits[static_cast<std::size_t>(n)] < '5') return r;
  int i = n - 1;
  for (; i >= 0 && r.digits[static_cast<std::size_t>(i)] == '9'; --i) {
    r.digits[static_cast<std::size_t>(i)] = '0';
  }
  if (i < 0) {
    r.digits = "1" + r.digits.substr(0, r.digits.size() - 1);
    ++r.exponent;
  } else {
    ++r.digits[static_cast<std::size_t>(i)];
  }
  return r;
}

// "##.ddd^^^^^" with n - 1 digits after the point: sign, n digits, exponent E.
std::string ExpectedExponentField(double value, int n, char letter) {
  if (value == 0.0)
    return " 0." + std::string(static_cast<std::size_t>(n - 1), '0') + letter + "+000";
  const Exact r = RoundHalfUp(ExactExpansion(std::fabs(value)), n);
  char exponent[16];
  std::snprintf(exponent, sizeof exponent, "%c%03d", r.exponent < 0 ? '-' : '+',
                std::abs(r.exponent));
  return std::string(value < 0.0 ? "-" : " ") + r.digits[0] + "." + r.digits.substr(1) + letter +
         exponent;
}

std::string ExponentPattern(int n) {
  return "##." + std::string(static_cast<std::size_t>(n - 1), '#') + "^^^^^";
}

// Values a hair below, at and a hair above decimal halfway points, and plain
// random doubles of every magnitude.
std::vector<double> TestValues() {
  std::mt19937_64 random(20240611);
  std::vector<double> values;
  for (int i = 0; i < 1500; ++i) {
    std::uniform_int_distribution<int> digits(1, 16);
    std::string text = "0.";
    const int count = digits(random);
    for (int k = 0; k < count; ++k) text += static_cast<char>('0' + random() % 10);
    const char* tails[] = {"5", "49999999999", "50000000001", "4999999", "5000001"};
    text += tails[random() % 5];
    text += "e" + std::to_string(static_cast<int>(random() % 40) - 20);
    values.push_back(std::strtod(text.c_str(), nullptr));
  }
  for (int i = 0; i < 1500; ++i) {
    double x = 0.0;
    do {
      const std::uint64_t bits = random() & 0x7fffffffffffffffULL;
      std::memcpy(&x, &bits, sizeof x);
    } while (!std::isfinite(x) || x == 0.0);
    values.push_back(i % 2 == 0 ? x : -x);
  }
  for (int i = 0; i < 3000; ++i) {  // the magnitudes of real results, 1e-30 .. 1e30
    const double mantissa = 1.0 + static_cast<double>(random() >> 12) * 0x1p-52;
    const double x = std::ldexp(mantissa, static_cast<int>(random() % 200) - 100);
    values.push_back(i % 2 == 0 ? x : -x);
  }
  for (int i = 1; i <= 200; ++i) values.push_back(std::ldexp(1.0, -i));  // exact ties
  for (int i = 0; i <= 64; ++i) values.push_back(std::ldexp(1.0, i));
  for (int k = -40; k <= 40; ++k) {  // powers of ten and their neighbours
    const double p = std::strtod(("1e" + std::to_string(k)).c_str(), nullptr);
    values.insert(values.end(), {p, std::nextafter(p, 0.0), std::nextafter(p, 1e300)});
  }
  for (int i = 1; i <= 2000; i += 7)
    values.push_back(static_cast<double>(i) * 0.5);  // ties of integers
  return values;
}

TEST(ExactRounding, ExponentFieldsOfEveryWidthInDouble) {
  std::vector<textio::NumberPattern> patterns;
  for (int n = 1; n <= 17; ++n) patterns.emplace_back(ExponentPattern(n));
  for (const double value : TestValues()) {
    for (int n = 1; n <= 17; ++n) {
      std::string out;
      patterns[static_cast<std::size_t>(n - 1)].Append(value, out);
      ASSERT_EQ(out, ExpectedExponentField(value, n, 'D'))
          << "value " << std::hexfloat << value << " digits " << n;
    }
  }
}

TEST(ExactRounding, ExponentFieldsOfEveryWidthInSingle) {
  std::mt19937 random(7);
  std::vector<textio::NumberPattern> patterns;
  for (int n = 1; n <= 9; ++n) patterns.emplace_back(ExponentPattern(n));
  for (int i = 0; i < 3000; ++i) {
    float x = 0.0f;
    do {
      const std::uint32_t bits = random() & 0x7fffffffU;
      std::memcpy(&x, &bits, sizeof x);
    } while (!std::isfinite(x) || x == 0.0f);
    if (i % 3 == 0) x = static_cast<float>(random() % 100000) / 16.0f + 0.0625f;  // short binaries
    for (int n = 1; n <= 9; ++n) {
      std::string out;
      patterns[static_cast<std::size_t>(n - 1)].Append(x, out);
      ASSERT_EQ(out, ExpectedExponentField(static_cast<double>(x), n, 'E'))
          << "value " << std::hexfloat << x << " digits " << n;
    }
  }
}

// "##########.ddd" for values below 10^10: the value rounded half up to a digits after the point.
std::string ExpectedFixedField(double x, int a) {
  std::vector<char> buf(1500);
  std::snprintf(buf.data(), buf.size(), "%.1100f", x);
  std::string text(buf.data());
  const std::size_t point = text.find('.');
  std::string kept = text.substr(0, point) + text.substr(point + 1, static_cast<std::size_t>(a));
  if (text[point + 1 + static_cast<std::size_t>(a)] >= '5') {
    int i = static_cast<int>(kept.size()) - 1;
    for (; i >= 0 && kept[static_cast<std::size_t>(i)] == '9'; --i)
      kept[static_cast<std::size_t>(i)] = '0';
    if (i < 0) {
      kept = "1" + kept;
    } else {
      ++kept[static_cast<std::size_t>(i)];
    }
  }
  std::string whole = kept.substr(0, kept.size() - static_cast<std::size_t>(a));
  whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size() - 1));
  const std::string field = whole + "." + kept.substr(kept.size() - static_cast<std::size_t>(a));
  return std::string(10 - whole.size(), ' ') + field;
}

TEST(ExactRounding, FixedFieldsOfSeveralWidths) {
  std::mt19937_64 random(99);
  for (int a = 0; a <= 6; ++a) {
    const textio::NumberPattern pattern(std::string(10, '#') + "." +
                                        std::string(static_cast<std::size_t>(a), '#'));
    for (int i = 0; i < 2000; ++i) {
      double x = 0.0;
      switch (i % 3) {
        case 0:
          x = std::ldexp(static_cast<double>(random() % 1000000), -static_cast<int>(random() % 20));
          break;
        case 1:
          x = static_cast<double>(random() % 1000000000) * 1e-6;
          break;
        default:
          x = std::ldexp(static_cast<double>(random() >> 11),
                         -20 - static_cast<int>(random() % 60));
          break;
      }
      std::string out;
      pattern.Append(x, out);
      ASSERT_EQ(out, ExpectedFixedField(x, a)) << "value " << std::hexfloat << x << " a " << a;
    }
  }
}

}  // namespace
