#include "console/NumberFormat.hpp"

#include <array>
#include <cctype>
#include <charconv>
#include <cmath>

namespace roachlife {

namespace {

constexpr int significantDigits = 7;
constexpr float plainLimit = 10'000'000;  // whole numbers below this show all their digits

// The numbers the game prints are whole; their text is just their digits.
bool isPlainWhole(float value) {
    return std::fabs(value) < plainLimit && std::trunc(value) == value && !std::signbit(value);
}

}  // namespace

std::string formatNumber(float value) {
    if (isPlainWhole(value)) {
        std::array<char, 16> digits{' '};
        const auto end = std::to_chars(digits.data() + 1, digits.data() + digits.size(),
                                       static_cast<long>(value))
                             .ptr;
        return std::string(digits.data(), end);
    }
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

}  // namespace roachlife
