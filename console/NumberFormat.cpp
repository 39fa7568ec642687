#include "console/NumberFormat.hpp"

#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <string>

namespace roachlife {

namespace {

constexpr int significantDigits = 7;
constexpr float plainLimit = 10'000'000;  // whole numbers below this show all their digits

// The numbers the game prints are whole; their text is just their digits. (Minus zero
// has a sign to show.)
bool isPlainWhole(float value) {
    return !std::signbit(value) && value < plainLimit &&
           static_cast<float>(static_cast<std::uint32_t>(value)) == value;
}

// One blank and the digits.
NumberText wholeText(std::uint32_t number) {
    NumberText text;
    do {
        text.prepend(static_cast<char>('0' + number % 10));
        number /= 10;
    } while (number != 0);
    text.prepend(' ');
    return text;
}

// Numbers other than plain whole ones, which the game never prints. Out of line, so
// that the whole numbers' way saves no registers for this one.
[[gnu::noinline]] std::string generalText(float value) {
    // General format drops the zeros at the end of a fraction and a point left alone.
    std::array<char, 32> digits{};
    auto [end, error] = std::to_chars(digits.data(), digits.data() + digits.size(),
                                      static_cast<double>(value), std::chars_format::general,
                                      significantDigits);
    std::string text(digits.data(), error == std::errc{} ? end : digits.data());
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (text.empty() || text.front() != '-') text.insert(text.begin(), ' ');
    return text;
}

}  // namespace

NumberText formatNumber(float value) {
    if (isPlainWhole(value)) return wholeText(static_cast<std::uint32_t>(value));
    return NumberText(generalText(value));
}

std::ostream& operator<<(std::ostream& out, const NumberText& text) {
    return out << std::string_view(text);
}

}  // namespace roachlife
