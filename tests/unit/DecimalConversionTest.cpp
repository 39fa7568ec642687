/*
 * Tests the two directions between doubles and decimal text: generalNotation writes a value with a
 * given number of significant digits, and nearestDouble reads a text back. Both have to round
 * correctly in the hard cases, which are exact ties, the ends of the double range and very long
 * inputs.
 */
#include "console/DecimalConversion.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>

#include "random/DoubleBits.hpp"

namespace roachlife {
namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();

// Rounding comes before the choice of form: 9999999.5 rounds to 10000000, whose exponent 7 is no
// longer below the precision, so it prints as 1e+07. Exact ties go to the even digit, which is why
// 1234567.5 and 1234568.5 give the same text.
TEST(GeneralNotation, SevenDigitsAsTheCLibraryWritesThem) {
    // clang-format off
    const std::pair<double, const char*> cases[] = {
        {0.0, "0"},                 {-0.0, "-0"},              {1.0, "1"},
        {0.5, "0.5"},               {1e-4, "0.0001"},          {1e-5, "1e-05"},
        {123456.7, "123456.7"},     {1234567.0, "1234567"},    {12345678.0, "1.234568e+07"},
        {1234567.5, "1234568"},     {1234568.5, "1234568"},    {9999999.5, "1e+07"},
        {0.00012345678, "0.0001234568"}, {1e100, "1e+100"},    {5e-324, "4.940656e-324"},
        {1.7976931348623157e308, "1.797693e+308"},            {-2.25, "-2.25"},
        {infinity, "inf"},          {-infinity, "-inf"},
        {std::numeric_limits<double>::quiet_NaN(), "nan"},
    };
    // clang-format on
    for (const auto& [value, text] : cases) EXPECT_EQ(generalNotation(value, 7), text) << value;
}

// A precision of 0 counts as 1. At one digit 95 is a tie between 90 and 100; 9 is odd, so it goes
// up.
TEST(GeneralNotation, OtherPrecisions) {
    EXPECT_EQ(generalNotation(0.1, 17), "0.10000000000000001");
    EXPECT_EQ(generalNotation(2.5, 1), "2");
    EXPECT_EQ(generalNotation(3.5, 1), "4");
    EXPECT_EQ(generalNotation(95.0, 1), "1e+02");
    EXPECT_EQ(generalNotation(0.1, 0), "0.1");
}

TEST(NearestDouble, RoundsToNearestTiesToEven) {
    // clang-format off
    const std::pair<const char*, double> cases[] = {
        {"0", 0.0},                 {"-0", -0.0},              {"+7", 7.0},
        {"0.1", 0.1},               {".5", 0.5},               {"5.", 5.0},
        {"1e3", 1000.0},            {"1D3", 1000.0},           {"25E-1", 2.5},
        {"0.000001", 1e-6},         {"123456789012345678901234567890", 1.2345678901234568e29},
        {"9007199254740993", 9007199254740992.0},              // halfway: to even
        {"9007199254740995", 9007199254740996.0},              // halfway: to even
        {"9007199254740993.0000000000000000000001", 9007199254740994.0},
        {"2.2250738585072011e-308", 2.225073858507201e-308},   // the largest subnormal
        {"4.9406564584124654e-324", 5e-324},                   // the smallest subnormal
        {"2.4703282292062327e-324", 0.0},                      // just below half of it
        {"2.4703282292062328e-324", 5e-324},                   // just above half of it
        {"1.7976931348623157e308", 1.7976931348623157e308},
        {"1.7976931348623159e308", infinity},                  // rounds past the largest
        {"1e999", infinity},        {"-1e999", -infinity},     {"1e-999", 0.0},
        {"-1e-999", -0.0},          {"0e999999999999", 0.0},   {"1e-00000000000000000001", 0.1},
    };
    // clang-format on
    for (const auto& [text, value] : cases) {
        // Bits are compared because == holds between 0.0 and -0.0 and would miss a lost sign.
        EXPECT_EQ(bitsOf(nearestDouble(text)), bitsOf(value))
            << '"' << text << "\" gave " << nearestDouble(text) << ", not " << value;
    }
}

// In the second case the 5000 digits alone would overflow and the exponent alone would underflow;
// together they give about 1.11, so the range may be judged only on the combined value.
TEST(NearestDouble, VeryLongNumbers) {
    const std::string ones(5000, '1');
    EXPECT_EQ(nearestDouble("0." + ones), 0.11111111111111111);
    EXPECT_EQ(nearestDouble(ones + "e-4999"), 1.1111111111111112);
    EXPECT_EQ(nearestDouble(std::string(400, '9')), infinity);
    EXPECT_EQ(nearestDouble("0." + std::string(400, '0') + "1"), 0.0);
}

}  // namespace
}  // namespace roachlife
