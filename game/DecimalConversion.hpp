#pragma once

#include <string>

namespace roachlife {

// The double nearest to a decimal number, ties to even: an optional sign, digits with at
// most one point among them (at least one digit), then optionally E or e, an optional
// sign and at least one digit; nothing else. Out of range, an infinity or a zero of the
// number's sign. The platform's own conversion rounds; the file the build takes for the
// platform says which.
double nearestDouble(const std::string& number);

}  // namespace roachlife
