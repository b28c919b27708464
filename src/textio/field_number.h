#pragma once

// The number value of a field read for a number target.

#include <string_view>

#include "textio/field_reader.h"

namespace textio {

// Reads the longest prefix of `text` of the form
//   [+|-] digits [. digits] [(E|e|D|d) [+|-] digits]
// (digits may be missing on either side of the point) and forms its value in
// extended precision, correctly rounded: "12abc" gives 12, "-.5" gives -0.5,
// "1.5D-005" gives 1.5e-5, "1E" and "1E+" give 1, "." gives 0. Raises 58 when
// there is neither a digit nor a point ("", "+", "E5") and when the value is
// beyond the extended range; a value below it gives 0.
long double ParseNumberText(std::string_view text);

// The field's value rounded once to the target: 58 for an empty or quoted field
// and for a value too large for the target; a value too small for it becomes a
// subnormal or zero.
float FieldSingle(const RawField& field);
double FieldDouble(const RawField& field);

}  // namespace textio
