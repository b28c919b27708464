#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "common/cp932_bytes.h"
#include "common/error_number.h"
#include "textio/number_digits.h"
#include "textio/number_text.h"

namespace textio {
namespace {

using common::ErrorNumber;

// A string field "\  \": two backslashes with blanks, or nothing, between.
bool StartsStringField(std::string_view p, std::size_t i) {
  std::size_t j = i + 1;
  while (j < p.size() && p[j] == ' ') ++j;
  return j < p.size() && p[j] == '\\';
}

// A field begins at "#", "!", "&", "@", "**", "+#", ".#" or a string field "\ \".
bool StartsField(std::string_view p, std::size_t i) {
  const char next = i + 1 < p.size() ? p[i + 1] : '\0';
  switch (p[i]) {
    case '#':
    case '!':
    case '&':
    case '@':
      return true;
    case '*':
      return next == '*';
    case '+':
    case '.':
      return next == '#';
    case '\\':
      return StartsStringField(p, i);
    default:
      return false;
  }
}

// Copies literal text from p[i] up to the next field or the end into literal and
// returns where it stopped. A lead byte takes the byte after it along; "_" is
// dropped and makes the byte after it literal ("_#" gives "#"; a final "_" stays).
std::size_t ScanLiteral(std::string_view p, std::size_t i, std::string& literal) {
  while (i < p.size()) {
    std::size_t length = 1;
    if (p[i] == '_' && i + 1 < p.size()) {
      ++i;
    } else if (StartsField(p, i)) {
      break;
    }
    if (common::IsLeadByte(static_cast<unsigned char>(p[i])) && i + 1 < p.size()) length = 2;
    literal.append(p.substr(i, length));
    i += length;
  }
  return i;
}

// Appends literal text; a tab becomes blanks up to the next multiple of 8
// columns, where the column of out[k] is column + (k - start).
void AppendLiteral(const std::string& literal, bool tabs, std::string& out, std::size_t start,
                   std::size_t column) {
  if (!tabs) {
    out.append(literal);
    return;
  }
  for (const char c : literal) {
    if (c != '\t') {
      out.push_back(c);
      continue;
    }
    const std::size_t at = column + (out.size() - start);
    out.append(8 - at % 8, ' ');
  }
}

// 10^n, exact in extended precision for n <= 27.
long double Power10(int n) {
  long double p = 1.0L;
  for (int i = 0; i < n; ++i) p = p * 10.0L;
  return p;
}

}  // namespace

NumberPattern::NumberPattern(std::string_view pattern) {
  const std::size_t field = ScanLiteral(pattern, 0, before_);
  if (field == pattern.size()) common::Raise(ErrorNumber::InvalidArgument);
  ScanLiteral(pattern, ParseField(pattern, field), after_);
  before_tabs_ = before_.find('\t') != std::string::npos;
  after_tabs_ = after_.find('\t') != std::string::npos;
  const auto digits = static_cast<std::size_t>(field_.before_point + field_.after_point);
  max_field_ = digits + (field_.exponent ? 16 : 4 + kMaxNumberText);
  if (field_.exponent) {
    zero_double_.resize(max_field_);
    char* const zero = zero_double_.data();
    zero_double_.resize(static_cast<std::size_t>(WriteExponentForm(0.0, 'D', zero) - zero));
    zero_single_ = zero_double_;
    zero_single_[zero_single_.find('D')] = 'E';
  }
}

// Reads the field that starts at pattern[i] and returns where it ends: "+" or
// "**", then "#" with at most one ".", then maybe "^^^^" or "^^^^^". A string
// field ("!", "&", "@", "\ \") raises 13.
std::size_t NumberPattern::ParseField(std::string_view pattern, std::size_t i) {
  const char first = pattern[i];
  if (first == '!' || first == '&' || first == '@' || first == '\\') {
    common::Raise(ErrorNumber::TypeMismatch);
  }
  if (first == '*') {
    field_.fill = '*';
    field_.before_point = 2;
    i += 2;
  } else if (first == '+') {
    field_.plus_sign = true;
    field_.before_point = 1;
    i += 1;
  }
  for (; i < pattern.size(); ++i) {
    if (pattern[i] == '#') {
      ++(field_.point ? field_.after_point : field_.before_point);
    } else if (pattern[i] == '.' && !field_.point) {
      field_.point = true;
    } else {
      break;
    }
  }
  const std::string_view rest = pattern.substr(i);
  if (rest.starts_with("^^^^^")) {
    field_.exponent = true;
    field_.exponent_digits = 3;
    return i + 5;
  }
  if (rest.starts_with("^^^^")) {
    field_.exponent = true;
    return i + 4;
  }
  return i;
}

void NumberPattern::Append(double value, std::string& out, std::size_t column) const {
  AppendValue(value, out, column);
}

void NumberPattern::Append(float value, std::string& out, std::size_t column) const {
  AppendValue(value, out, column);
}

template <class T>
void NumberPattern::AppendValue(T value, std::string& out, std::size_t column) const {
  if (!std::isfinite(value)) common::Raise(ErrorNumber::Overflow);
  const std::size_t start = out.size();
  AppendLiteral(before_, before_tabs_, out, start, column);
  if (field_.exponent && value == 0) {
    out.append(std::is_same_v<T, float> ? zero_single_ : zero_double_);
    AppendLiteral(after_, after_tabs_, out, start, column);
    return;
  }
  const std::size_t field = out.size();
  out.resize(field + max_field_);
  char* const p = out.data() + field;
  char* end = nullptr;
  if (field_.exponent) {
    end = WriteExponentForm(static_cast<double>(value), std::is_same_v<T, float> ? 'E' : 'D', p);
  } else {
    end = WriteFixedForm(value, p);
  }
  assert(end <= p + max_field_);
  out.resize(field + static_cast<std::size_t>(end - p));
  AppendLiteral(after_, after_tabs_, out, start, column);
}

// Exponent form: the first position is the sign, b - 1 digits stand before the
// point and a after it, the first b - 1 + a significant digits rounded on the
// next, then the exponent E - b + 2 (E the power of ten of the first digit) in
// two digits; one that needs more puts "%" in front of the field.
// 12345.678 under "##.####^^^^" gives " 1.2346D+04"; 1e-120 "% 1.0000D-120".
char* NumberPattern::WriteExponentForm(double value, char letter, char* p) const {
  const int lead = std::max(field_.before_point - 1, 0);
  const int count = lead + field_.after_point;
  const char sign = value < 0.0 ? '-' : (field_.plus_sign ? '+' : ' ');
  char* q = p;
  int exponent = 0;
  if (value == 0.0) {
    // Zero: b - 2 fill positions and one "0" before the point.
    for (int i = 1; i < lead; ++i) *q++ = field_.fill;
    *q++ = sign;
    std::memset(q, '0', static_cast<std::size_t>(std::min(lead, 1) + field_.after_point));
    if (lead > 0) ++q;
  } else {
    *q++ = sign;
    const int e = digits::RoundSignificant(std::fabs(value), count, q);
    exponent = e - std::max(field_.before_point, 1) + 2;
    q += lead;
  }
  if (field_.point) {
    std::memmove(q + 1, q, static_cast<std::size_t>(field_.after_point));
    *q++ = '.';
  }
  q += field_.after_point;
  const int magnitude = exponent < 0 ? -exponent : exponent;
  int needed = 1;
  for (int m = magnitude; m >= 10; m /= 10) ++needed;
  q = digits::WriteExponent(q, letter, exponent, field_.exponent_digits);
  if (needed > field_.exponent_digits) {
    std::memmove(p + 1, p, static_cast<std::size_t>(q - p));
    *p = '%';
    ++q;
  }
  return q;
}

// Fixed form: a sign only for a negative value (or "+" under "+#"), taking one of
// the b positions before the point; the value rounded half up to a digits after
// it. An integer part too wide for the positions left writes "%" and the print
// form without its final blank: "####.###" gives "   0.012" for 0.0123 and
// "% 12345.6" for 12345.6.
template <class T>
char* NumberPattern::WriteFixedForm(T value, char* p) const {
  const double x = std::fabs(static_cast<double>(value));
  const bool negative = value < T{0};  // a negative zero counts as zero
  const bool signed_field = negative || field_.plus_sign;
  const int avail = field_.before_point - (signed_field ? 1 : 0);
  const int a = field_.after_point;

  std::string wide;
  char local[360];
  char* d = local;
  if (a > 40) {
    wide.resize(static_cast<std::size_t>(a) + 320);
    d = wide.data();
  }
  int whole = 0;
  bool overflow = avail < 0 || (avail <= 27 && static_cast<long double>(x) >= Power10(avail));
  if (!overflow && x != 0.0) {
    whole = digits::RoundFixed(x, a, d);
    overflow = whole > avail;
  } else {
    std::memset(d, '0', static_cast<std::size_t>(a));
  }
  // A zero integer part is shown as "0" where a position is left for it, else
  // only by its fraction digits; with neither the field cannot show the value.
  overflow = overflow || (whole == 0 && avail == 0 && a == 0);
  if (overflow) {
    *p = '%';
    return p + FormatPrintForm(value, p + 1);  // its final blank is dropped
  }

  const int shown = whole > 0 ? whole : std::min(avail, 1);
  char* q = p;
  for (int i = shown; i < avail; ++i) *q++ = field_.fill;
  if (signed_field) *q++ = negative ? '-' : '+';
  if (whole == 0 && shown == 1) *q++ = '0';
  std::memcpy(q, d, static_cast<std::size_t>(whole));
  q += whole;
  if (field_.point) *q++ = '.';
  std::memcpy(q, d + whole, static_cast<std::size_t>(a));
  return q + a;
}

std::string FormatWithPattern(std::string_view pattern, double value) {
  std::string out;
  NumberPattern(pattern).Append(value, out);
  return out;
}

std::string FormatWithPattern(std::string_view pattern, float value) {
  std::string out;
  NumberPattern(pattern).Append(value, out);
  return out;
}

}  // namespace textio
