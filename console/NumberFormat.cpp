#include "console/NumberFormat.hpp"

#include <array>
#include <cctype>
#include <charconv>
#include <cmath>

#include "console/DecimalConversion.hpp"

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
    std::string text = generalNotation(static_cast<double>(value), significantDigits);
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (text.empty() || text.front() != '-') text.insert(text.begin(), ' ');
    return text;
}

}  // namespace roachlife
