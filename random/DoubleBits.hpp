#pragma once

#include <cstdint>
#include <cstring>

namespace roachlife {

// The IEEE 754 bit pattern of a double and back, copied byte for byte (every platform
// the game builds for stores doubles and 64-bit integers in the same byte order). This
// is std::bit_cast, which the libc++ of Debian's Emscripten (3.1.6) does not have yet.
inline std::uint64_t bitsOf(double value) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

inline double doubleOf(std::uint64_t bits) {
    double value = 0.0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

}  // namespace roachlife
