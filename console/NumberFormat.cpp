#include "console/NumberFormat.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace roachlife {

namespace {

constexpr int significantDigits = 7;

}  // namespace

NumberText generalNumberText(float value) {
    // General format drops the zeros at the end of a fraction and a point left alone,
    // and writes its letters in upper case. Its point is the C locale's, which holds since
    // the program never calls setlocale. The sign goes in front by hand, a blank where
    // there is none, because mingw-w64's printf leaves it off a negative NaN.
    std::array<char, NumberText::capacity> text{};
    text[0] = std::signbit(value) ? '-' : ' ';
    const int length = std::snprintf(text.data() + 1, text.size() - 1, "%.*G", significantDigits,
                                     std::fabs(static_cast<double>(value)));
    // What snprintf had no room for is cut (a float's text never comes near it).
    const std::size_t written =
        std::min(static_cast<std::size_t>(std::max(length, 0)), text.size() - 2);
    return NumberText(std::string_view(text.data(), 1 + written));
}

}  // namespace roachlife
