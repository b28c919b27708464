#pragma once

// The text forms of numbers: the print form (single P = 6, double P = 15), the
// number-to-text conversion, and number patterns such as "##.####^^^^".
// Digits come from the exact decimal expansion of the stored binary value,
// rounded on the next digit only (5 to 9 round up).
//
// Nothing here allocates per number when the caller reuses its output buffer.

#include <cstddef>
#include <string>
#include <string_view>

namespace textio {

// Enough for any print form or pattern field of a float or a double.
constexpr std::size_t kMaxNumberText = 48;

// Writes the print form of value into out (at least kMaxNumberText bytes) and
// returns its length: " 1 ", "-.5 ", " 1.23457E+06 ", " 3.33333333333333D-002 ".
std::size_t FormatPrintForm(float value, char* out);
std::size_t FormatPrintForm(double value, char* out);

std::string PrintForm(float value);
std::string PrintForm(double value);

// The double print form without its final blank: 1 gives " 1", -3 gives "-3".
std::string NumberToText(double value);

// A number pattern, parsed once: literal text, one number field, literal text.
// Constructing raises 5 for a pattern without a field and 13 for a field that is
// not a number field.
class NumberPattern {
 public:
  explicit NumberPattern(std::string_view pattern);

  // Appends what the pattern produces for value to out. `column` is the column of
  // the line at which the output starts (tabs expand to the next multiple of 8).
  // A value that is not finite raises 6.
  void Append(double value, std::string& out, std::size_t column = 0) const;
  void Append(float value, std::string& out, std::size_t column = 0) const;

 private:
  // The number field: "#" positions with at most one point, maybe "^^^^". A
  // leading "+" or "**" counts among the positions before the point.
  struct Field {
    int before_point = 0;     // b: positions before the point
    int after_point = 0;      // a: "#" after the point
    bool point = false;       // the field holds a "."
    bool exponent = false;    // the field ends in "^^^^" (or "^^^^^")
    int exponent_digits = 2;  // 3 for "^^^^^"
    bool plus_sign = false;   // "+#": "+" marks a value of zero or above
    char fill = ' ';          // "**": "*" fills the positions left of the number
  };
  std::string before_;  // literal text before the field, "_" escapes resolved
  std::string after_;   // literal text after the field
  bool before_tabs_ = false;
  bool after_tabs_ = false;
  Field field_;
  std::size_t max_field_ = 0;  // the widest text the field can write
  std::string zero_double_;    // the exponent field for a zero, letter "D"
  std::string zero_single_;    // and letter "E"

  std::size_t ParseField(std::string_view pattern, std::size_t at);
  template <class T>
  void AppendValue(T value, std::string& out, std::size_t column) const;
  char* WriteExponentForm(double value, char letter, char* p) const;
  template <class T>
  char* WriteFixedForm(T value, char* p) const;
};

// One-shot forms for the console and for tests.
std::string FormatWithPattern(std::string_view pattern, double value);
std::string FormatWithPattern(std::string_view pattern, float value);

}  // namespace textio
