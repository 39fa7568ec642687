// decimalValue and formatNumber leave the rounding to the platform's libraries (strtod,
// or from_chars where strtod is wrong, and snprintf). These checks hold them, on every
// platform the tests are built for, to values known without them: exact decimal values
// of doubles and floats worked out here digit by digit, whole numbers as the processor
// converts them, and literals as the compiler read them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "console/NumberFormat.hpp"
#include "game/Content.hpp"
#include "random/DoubleBits.hpp"

namespace roachlife {
namespace {

std::string describe(double value) {
    std::ostringstream text;
    text << std::hexfloat << value;
    return text.str();
}

void expectValue(const std::string& text, double expected) {
    const double value = decimalValue(text);
    ASSERT_EQ(bitsOf(value), bitsOf(expected))
        << '"' << text << "\" gave " << describe(value) << ", not " << describe(expected);
}

// An exact decimal value: the whole number `digits` over 10^scale.
struct Exact {
    std::string digits;
    int scale = 0;
};

void multiply(std::string& digits, unsigned factor) {
    unsigned carry = 0;
    for (auto at = digits.size(); at-- > 0;) {
        const unsigned product = static_cast<unsigned>(digits[at] - '0') * factor + carry;
        digits[at] = static_cast<char>('0' + product % 10);
        carry = product / 10;
    }
    for (; carry != 0; carry /= 10)
        digits.insert(digits.begin(), static_cast<char>('0' + carry % 10));
}

// n * 2^power for every power from lowest (at most 0) to highest, one after another:
// n * 2^-k is n * 5^k / 10^k.
std::vector<Exact> exactValues(std::uint64_t n, int lowest, int highest) {
    std::vector<Exact> values(static_cast<std::size_t>(highest - lowest + 1));
    const auto at = [&](int power) -> Exact& {
        return values[static_cast<std::size_t>(power - lowest)];
    };
    std::string digits = std::to_string(n);
    for (int power = 0; power <= highest; ++power, multiply(digits, 2)) at(power) = {digits, 0};
    digits = std::to_string(n);
    for (int power = -1; power >= lowest; --power) {
        multiply(digits, 5);
        if (power <= highest) at(power) = {digits, -power};
    }
    return values;
}

std::string text(const Exact& value) { return value.digits + "E-" + std::to_string(value.scale); }

TEST(DecimalCrossCheck, HardTextsGiveTheDoublesTheCompilerReads) {
    constexpr double infinity = std::numeric_limits<double>::infinity();
    const std::string ones(5000, '1');
    // clang-format off
    const std::pair<std::string, double> cases[] = {
        {"0", 0.0},                 {"-0", -0.0},              {"+7", 7.0},
        {"0.1", 0.1},               {".5", 0.5},               {"5.", 5.0},
        {"1e3", 1000.0},            {"1D3", 1000.0},           {"25d-1", 2.5},
        {"0.000001", 1e-6},         {"1e23", 1e23},            {"8.533e-309", 8.533e-309},
        {"123456789012345678901234567890", 1.2345678901234568e29},
        {"9007199254740993", 0x1p53},                          // halfway: to even
        {"9007199254740995", 0x1.0000000000002p53},            // halfway: to even
        {"9007199254740993.0000000000000000000001", 0x1.0000000000001p53},
        {"2.2250738585072011e-308", 0x0.fffffffffffffp-1022},  // the largest subnormal
        {"2.2250738585072012e-308", 0x1p-1022},                // the smallest normal
        {"4.9406564584124654e-324", 0x1p-1074},                // the smallest subnormal
        {"2.4703282292062327e-324", 0.0},                      // just below half of it
        {"2.4703282292062328e-324", 0x1p-1074},                // just above half of it
        {"1.7976931348623157e308", 0x1.fffffffffffffp1023},    // the largest double
        {"1.7976931348623158e308", 0x1.fffffffffffffp1023},
        {"1.7976931348623159e308", infinity},                  // rounds past the largest
        {"1e999", infinity},        {"-1e999", -infinity},     {"1e-999", 0.0},
        {"-1e-999", -0.0},          {"0e999999999999", 0.0},   {"1e-00000000000000000001", 0.1},
        {"1e99999999999999999999", infinity},                  {"-1e-99999999999999999999", -0.0},
        {"0." + ones, 0.11111111111111111},                    {ones + "e-4999", 1.1111111111111112},
        {std::string(400, '9'), infinity},                     {"0." + std::string(400, '0') + "1", 0.0},
        {std::string(400, '0') + "1", 1.0},                    {"0." + std::string(400, '0') + "1e401", 1.0},
        // Forms that strtod reads but this syntax has not.
        {"0x1p3", 0.0},   {"\t5", 0.0},   {"\v5", 0.0},   {"infinity", 0.0},   {"-nan", 0.0},
        {"1.5e+x", 1.5},  {"2p3", 2.0},   {"4e2.5", 400.0},
    };
    // clang-format on
    for (const auto& [number, value] : cases) ASSERT_NO_FATAL_FAILURE(expectValue(number, value));
}

// The exact text of the double with these bits gives that double; the point halfway
// to the next gives the one of the two whose last bit is 0; a hair above that point
// gives the next, a hair below it the double itself.
void expectNearest(std::uint64_t bits, const Exact& value, const Exact& midpoint) {
    const double lower = doubleOf(bits);
    const double upper = doubleOf(bits + 1);  // the largest double's is the infinity
    ASSERT_NO_FATAL_FAILURE(expectValue(text(value), lower));
    ASSERT_NO_FATAL_FAILURE(expectValue(text(midpoint), (bits & 1) == 0 ? lower : upper));
    ASSERT_NO_FATAL_FAILURE(expectValue(text({midpoint.digits + "1", midpoint.scale + 1}), upper));
    // Ten times the midpoint, less one: its digits less one (they are never 0), then a 9.
    std::string below = midpoint.digits;
    auto at = below.size();
    while (below[--at] == '0') below[at] = '9';
    --below[at];
    ASSERT_NO_FATAL_FAILURE(expectValue(text({below + "9", midpoint.scale + 1}), lower));
}

TEST(DecimalCrossCheck, ExactValuesAndMidpointsOfDoubles) {
    constexpr std::uint64_t hidden = std::uint64_t{1} << 52;
    // The powers of two and the largest double of each binade at every binary exponent,
    // which gives both midpoints around each power of two; two other fractions at some.
    const std::pair<std::uint64_t, std::uint64_t> sweeps[] = {
        {0, 1}, {hidden - 1, 1}, {1, 15}, {0x6A09E667F3BCD, 15}};
    for (const auto& [fraction, step] : sweeps) {
        const std::uint64_t mantissa = hidden | fraction;
        const auto values = exactValues(mantissa, -1074, 971);
        const auto midpoints = exactValues(2 * mantissa + 1, -1075, 970);
        for (std::uint64_t exponent = 1; exponent <= 2046; exponent += step) {
            const auto at = static_cast<std::size_t>(exponent - 1);
            ASSERT_NO_FATAL_FAILURE(
                expectNearest((exponent << 52) | fraction, values[at], midpoints[at]));
        }
    }
    // Zero and subnormals, the largest of them next to the smallest normal double.
    for (const std::uint64_t subnormal : {std::uint64_t{0}, std::uint64_t{1}, std::uint64_t{2},
                                          std::uint64_t{3}, hidden / 2 + 1, hidden - 1}) {
        ASSERT_NO_FATAL_FAILURE(expectNearest(subnormal, exactValues(subnormal, -1074, -1074)[0],
                                              exactValues(2 * subnormal + 1, -1075, -1075)[0]));
    }
}

TEST(DecimalCrossCheck, ShortNumbersAsTheProcessorRoundsThem) {
    // The processor converts a 64-bit whole number to the nearest double, ties to even.
    // Below 2^53 a whole number is exact, and so is a power of ten up to 10^22: one
    // division or multiplication of the two is then rounded correctly.
    std::mt19937_64 pick(90);
    double powersOfTen[23] = {1.0};
    for (int k = 1; k < 23; ++k) powersOfTen[k] = powersOfTen[k - 1] * 10.0;
    for (int i = 0; i < 20'000; ++i) {
        const auto shift = pick() % 64;
        const std::uint64_t whole = pick() >> shift;
        ASSERT_NO_FATAL_FAILURE(expectValue(std::to_string(whole), static_cast<double>(whole)));
        ASSERT_NO_FATAL_FAILURE(expectValue(std::string("+").append(std::to_string(whole)),
                                            static_cast<double>(whole)));
        const std::uint64_t exact = whole >> 11;
        const auto k = static_cast<std::size_t>(pick() % 23);
        const std::string digits = std::to_string(exact);
        const auto value = static_cast<double>(exact);
        ASSERT_NO_FATAL_FAILURE(
            expectValue(digits + "E-" + std::to_string(k), value / powersOfTen[k]));
        ASSERT_NO_FATAL_FAILURE(
            expectValue(digits + "D" + std::to_string(k), value * powersOfTen[k]));
    }
}

// The digits with a point after the first `whole` of them, unless none follow.
std::string withPoint(std::string digits, std::size_t whole) {
    if (digits.size() > whole) digits.insert(whole, 1, '.');
    return digits;
}

// What formatNumber owes to an exact nonzero value: rounded to 7 significant digits,
// to nearest with ties to even; plain where the first digit's power of ten is from -4
// to 6, otherwise a digit, the rest after a point, and an exponent of at least two
// digits; no zero ending a fraction, no point alone; a blank in front.
std::string sevenDigitText(Exact value) {
    std::string& digits = value.digits;
    int exponent = static_cast<int>(digits.size()) - 1 - value.scale;
    if (digits.size() > 7) {
        const bool tie = digits[7] == '5' && digits.find_first_not_of('0', 8) == std::string::npos;
        const bool up = digits[7] > '5' ||
                        (digits[7] == '5' && (!tie || (digits[6] - '0') % 2 == 1));
        digits.resize(7);
        auto at = digits.size();
        for (; up && at > 0 && digits[at - 1] == '9'; --at) digits[at - 1] = '0';
        if (up && at == 0) {
            digits.assign(1, '1');
            ++exponent;
        } else if (up) {
            ++digits[at - 1];
        }
    }
    digits.erase(digits.find_last_not_of('0') + 1);
    // Built by appending: g++ 12 at -O3 warns of a false overlap (-Wrestrict) in
    // "literal" + std::string.
    std::string shown = " ";
    if (exponent < -4 || exponent >= 7) {
        shown.append(withPoint(digits, 1)).append(exponent < 0 ? "E-" : "E+");
        const std::string power = std::to_string(std::abs(exponent));
        if (power.size() < 2) shown += '0';
        shown += power;
    } else if (exponent < 0) {
        shown.append("0.").append(static_cast<std::size_t>(-exponent - 1), '0').append(digits);
    } else {
        const auto whole = static_cast<std::size_t>(exponent) + 1;
        digits.resize(std::max(digits.size(), whole), '0');
        shown += withPoint(digits, whole);
    }
    return shown;
}

void expectText(float value, const Exact& exact) {
    const std::string expected = sevenDigitText(exact);
    ASSERT_EQ(std::string_view(formatNumber(value)), expected)
        << exact.digits << "E-" << exact.scale;
    ASSERT_EQ(std::string_view(formatNumber(-value)), std::string("-").append(expected, 1));
}

TEST(DecimalCrossCheck, FloatsInSevenDigitsOfTheirExactValues) {
    constexpr std::uint32_t hidden = 1U << 23;
    std::mt19937 pick(91);
    std::vector<std::uint32_t> fractions = {0, 1, hidden - 1};
    for (int i = 0; i < 100; ++i) fractions.push_back(pick() % hidden);
    // Every binary exponent of floats, and subnormals.
    for (const std::uint32_t fraction : fractions) {
        const std::uint32_t mantissa = hidden | fraction;
        const auto values = exactValues(mantissa, -149, 104);
        for (int power = -149; power <= 104; ++power) {
            const float value = std::ldexp(static_cast<float>(mantissa), power);
            ASSERT_NO_FATAL_FAILURE(
                expectText(value, values[static_cast<std::size_t>(power + 149)]));
        }
        if (fraction == 0) continue;
        ASSERT_NO_FATAL_FAILURE(expectText(std::ldexp(static_cast<float>(fraction), -149),
                                           exactValues(fraction, -149, -149)[0]));
    }
}

}  // namespace
}  // namespace roachlife
