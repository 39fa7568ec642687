#include "console/NumberFormat.hpp"

#include <string>

#include "console/DecimalConversion.hpp"

namespace roachlife {

namespace {

constexpr int significantDigits = 7;

std::string generalText(float value) {
    // General format drops the zeros at the end of a fraction and a point left alone.
    std::string text = generalNotation(static_cast<double>(value), significantDigits);
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');  // whatever the locale
    }
    if (text.empty() || text.front() != '-') text.insert(text.begin(), ' ');
    return text;
}

}  // namespace

NumberText generalNumberText(float value) { return NumberText(generalText(value)); }

}  // namespace roachlife
