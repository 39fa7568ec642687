// Our conversions against the standard library's, which the Linux build has: over many
// values, the same text for every double and the same double for every text.

#include <gtest/gtest.h>

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "console/DecimalConversion.hpp"
#include "random/DoubleBits.hpp"

namespace roachlife {
namespace {

std::string standardGeneral(double value, int precision) {
    std::array<char, 64> text{};
    const auto end = std::to_chars(text.data(), text.data() + text.size(), value,
                                   std::chars_format::general, precision)
                         .ptr;
    return std::string(text.data(), end);
}

// from_chars' value, with its out-of-range result as the infinity or zero it stands for.
double standardNearest(std::string number) {
    // from_chars takes a leading minus but no plus.
    const std::size_t begin = number[0] == '+' ? 1 : 0;
    // from_chars knows no d exponent; the lower-case e also serves the search for "e-" below.
    for (char& c : number)
        if (c == 'E' || c == 'd' || c == 'D') c = 'e';
    double value = 0.0;
    const auto result =
        std::from_chars(number.data() + begin, number.data() + number.size(), value);
    // from_chars leaves value untouched here, so the exponent's sign tells overflow from
    // underflow. With the few digits before the point in these tests, a negative exponent can only
    // mean too small.
    if (result.ec == std::errc::result_out_of_range) {
        const double magnitude =
            number.find("e-") == std::string::npos ? std::numeric_limits<double>::infinity() : 0.0;
        return number[0] == '-' ? -magnitude : magnitude;
    }
    EXPECT_EQ(result.ptr, number.data() + number.size()) << number;
    return value;
}

void expectSameText(double value, int precision) {
    // A failed ASSERT leaves only this helper, so the calling loop goes on with its next value.
    ASSERT_EQ(generalNotation(value, precision), standardGeneral(value, precision))
        << "bits " << std::hex << bitsOf(value) << std::dec << ", precision " << precision;
}

void expectSameValue(const std::string& number) {
    // Comparing bits tells -0 from 0, which == would not.
    ASSERT_EQ(bitsOf(nearestDouble(number)), bitsOf(standardNearest(number)))
        << '"' << number << '"';
}

TEST(DecimalCrossCheck, EveryKindOfFloatInSevenDigits) {
    std::mt19937 bits(12);
    for (int i = 0; i < 200'000; ++i) {
        const auto pattern = static_cast<std::uint32_t>(bits());
        float value = 0;
        std::memcpy(&value, &pattern, sizeof value);
        expectSameText(static_cast<double>(value), 7);
    }
    // Whole numbers and halves around the seven-digit limit, where ties are exact.
    for (double whole = 999'000; whole < 1'001'000; ++whole) {
        expectSameText(whole, 7);
        // From 1000000 on, the half needs an eighth digit: 1000000.5 is a tie that goes to the
        // even 1000000, and 1000001.5 to 1000002.
        expectSameText(whole + 0.5, 7);
    }
    for (double whole = 8'388'000; whole < 8'389'000; ++whole) expectSameText(whole + 0.5, 7);
    // The sweep crosses both changes of form at seven digits: an exponent appears below 1e-4 and
    // from 1e7 on.
    for (float value = 1e-8F; value < 1e9F; value *= 1.0001F) expectSameText(value, 7);
}

TEST(DecimalCrossCheck, DoublesInEveryPrecision) {
    std::mt19937_64 bits(34);
    for (int i = 0; i < 30'000; ++i) {
        const double value = doubleOf(bits());
        expectSameText(value, 1 + i % 17);
    }
}

TEST(DecimalCrossCheck, ShortestTextsAndHalfwayPointsOfDoubles) {
    std::mt19937_64 bits(56);
    for (int i = 0; i < 4'000; ++i) {
        const double value = std::fabs(doubleOf(bits()));
        // Random bits also give infinities and NaNs, which have no halfway point to test.
        if (!std::isfinite(value)) continue;
        std::array<char, 64> shortest{};
        const auto end =
            std::to_chars(shortest.data(), shortest.data() + shortest.size(), value).ptr;
        expectSameValue(std::string(shortest.data(), end));
        // The exact point halfway to the next double, and a hair either side of it.
        const long double halfway = (static_cast<long double>(value) +
                                     static_cast<long double>(std::nextafter(value, HUGE_VAL))) /
                                    2;
        // 1100 places write the halfway value out in full, so the text is an exact tie. This
        // relies on long double holding at least one significand bit more than double.
        std::array<char, 1200> exact{};
        const auto exactEnd = std::to_chars(exact.data(), exact.data() + exact.size(), halfway,
                                            std::chars_format::scientific, 1100)
                                  .ptr;
        std::string text(exact.data(), exactEnd);
        expectSameValue(text);
        const std::size_t marker = text.find('e');
        // A digit past all the others lifts the text just above the tie, so a conversion that
        // ignores distant digits would round it wrongly.
        expectSameValue(text.substr(0, marker) + "1" + text.substr(marker));
        // The first 40 characters keep 38 decimals; dropping the rest can only lower the value,
        // usually to just below the tie.
        std::string below = text.substr(0, 40) + text.substr(marker);
        expectSameValue(below);
    }
}

TEST(DecimalCrossCheck, RandomDecimalTexts) {
    std::mt19937 pick(78);
    // The generator is captured by reference, so each call draws new digits.
    const auto digitsOf = [&pick](int count) {
        std::string digits;
        for (int i = 0; i < count; ++i) digits += static_cast<char>('0' + pick() % 10);
        return digits;
    };
    for (int i = 0; i < 100'000; ++i) {
        std::string number = pick() % 4 == 0 ? "-" : "";
        number += digitsOf(static_cast<int>(pick() % 25));
        if (pick() % 2 == 0) number += '.' + digitsOf(static_cast<int>(pick() % 25));
        // Both digit runs may be empty, leaving "", "-" or a bare point; the zero makes a number
        // of it.
        if (number.find_first_of("0123456789") == std::string::npos) number += '0';
        if (pick() % 3 != 0) {
            // Exponents run from -350 to 349, past the range of a double at both ends. The cast
            // precedes the subtraction, which would otherwise wrap in unsigned arithmetic.
            const int exponent = static_cast<int>(pick() % 700) - 350;
            number += "eEdD"[pick() % 4] + std::to_string(exponent);
        }
        expectSameValue(number);
    }
}

}  // namespace
}  // namespace roachlife
