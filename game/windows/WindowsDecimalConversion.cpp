#include <charconv>
#include <cstdlib>

#include "game/DecimalConversion.hpp"

namespace roachlife {

// mingw-w64's strtod (its own, not msvcrt's) rounds some numbers near the midpoint of two
// doubles the wrong way, even with 17 digits: 3.8392238435728150E-239 gives 2^-792, not
// the double below it. With more digits it can give a value far off, of the wrong sign
// or NaN. libstdc++'s from_chars, which needs no locale, rounds them right; it takes no
// '+', and out of range it gives no value, so there strtod, which tells an overflow
// from an underflow, gives the infinity or the zero.
double nearestDouble(const std::string& number) {
    const char* first = number.c_str();
    if (*first == '+') ++first;
    double value = 0.0;
    const auto result = std::from_chars(first, number.c_str() + number.size(), value);
    if (result.ec == std::errc::result_out_of_range) return std::strtod(number.c_str(), nullptr);
    return value;
}

}  // namespace roachlife
