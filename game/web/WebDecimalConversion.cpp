// Decimal text to a double in a WebAssembly build, by the JavaScript engine's own
// conversion (WebDecimalConversion.js), which rounds correctly in node and in the
// browsers. The C library's strtod would do the same, but it computes in 128-bit long
// doubles, which WebAssembly emulates in software: some 7 KiB more for the page to fetch
// before its first screen, for a conversion the game's own content never reaches.

#include <cstddef>

#include "game/DecimalConversion.hpp"

extern "C" double roachlife_web_decimal(const char* text, std::size_t size);

namespace roachlife {

double nearestDouble(const std::string& number) {
    return roachlife_web_decimal(number.data(), number.size());
}

}  // namespace roachlife
