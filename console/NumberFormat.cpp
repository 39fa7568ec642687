#include "console/NumberFormat.hpp"

#include <array>
#include <cctype>
#include <charconv>
#include <ostream>
#include <string>

namespace roachlife {

namespace {

constexpr int significantDigits = 7;

std::string generalText(float value) {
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

NumberText generalNumberText(float value) { return NumberText(generalText(value)); }

std::ostream& operator<<(std::ostream& out, const NumberText& text) {
    return out << std::string_view(text);
}

}  // namespace roachlife
