#include "game/DecimalConversion.hpp"

#include <cstdlib>

namespace roachlife {

// The C library's strtod rounds correctly (glibc's, and the BSDs' and macOS's). It reads
// the point of the C locale, which holds because the program never calls setlocale. Out
// of range it gives HUGE_VAL (an infinity) or a zero or subnormal of the number's sign,
// and the ERANGE it sets goes unread.
double nearestDouble(const std::string& number) { return std::strtod(number.c_str(), nullptr); }

}  // namespace roachlife
