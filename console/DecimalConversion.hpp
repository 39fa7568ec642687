#pragma once

#include <string>
#include <string_view>

namespace roachlife {

// Conversions between doubles and decimal text, exact and the same on every platform:
// plain integer arithmetic on the value's own bits, with no C library call that a locale
// or a runtime's missing support could change.

// The C library's "%.<significantDigits>g" of value in the "C" locale (what
// std::to_chars with chars_format::general gives): rounded to nearest, ties to even; a
// lower-case 'e' with a sign and at least two exponent digits; no trailing zeros in the
// fraction and no point alone; "inf", "nan" with a '-' where the sign bit is set.
std::string generalNotation(double value, int significantDigits);

// The double nearest to a decimal number (what std::from_chars gives), ties to even,
// with an overflow as an infinity and an underflow as a zero of the number's sign.
// The text is a number and nothing else: an optional sign, digits with at most one point
// among them (at least one digit), then optionally an exponent marker (e, E, d or D), an
// optional sign and at least one digit.
double nearestDouble(std::string_view number);

}  // namespace roachlife
