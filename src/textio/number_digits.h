#pragma once

// Decimal digits of a binary value, rounded on the next digit of its exact
// decimal expansion (5 to 9 round up, carrying into earlier digits). This is
// round-half-up of the exact value: float 100.0625 to six digits is 100.063.

namespace textio::digits {

// Writes the first n significant digits of x (positive, finite) into out (at
// least max(n, 1) chars) and returns the power of ten of the first digit.
// 9.9996 with n = 4 gives "1000" and 1; with n = 0 only the carry counts:
// 0.6 gives 0 and 0.4 gives -1.
int RoundSignificant(double x, int n, char* out);

// RoundSignificant in 128-bit integer arithmetic, for 1 <= n <= 17 and values
// whose scaling fits; false (and nothing written) where it does not apply.
bool FastRoundSignificant(double x, int n, char* out, int& exponent);

// Rounds x (positive, finite) to a digits after the point. Writes the integer
// digits (none when the integer part is zero), then the a fraction digits, into
// out (at least 311 + a chars) and returns how many integer digits it wrote.
// 9.9996 with a = 3 gives "10000" and 2; 0.0006 gives "001" and 0.
int RoundFixed(double x, int a, char* out);

// Writes the exponent letter, its sign and |exponent| in at least min_digits
// digits at p and returns the end: ('D', -3, 3) gives "D-003".
char* WriteExponent(char* p, char letter, int exponent, int min_digits);

}  // namespace textio::digits
