#include <gtest/gtest.h>

#include <limits>
#include <string_view>
#include <utility>

#include "console/NumberFormat.hpp"

namespace roachlife {
namespace {

TEST(FormatNumber, BlankOrMinusThenDigitsAndNothingAfter) {
    // clang-format off
    const std::pair<float, std::string_view> cases[] = {
        {0.0F, " 0"},         {2.0F, " 2"},          {10.0F, " 10"},
        {19.0F, " 19"},       {65536.0F, " 65536"},  {-5.0F, "-5"},
        {1200.0F, " 1200"},   {9999999.0F, " 9999999"}, {0.5F, " 0.5"},
        {-2.25F, "-2.25"},    {1.0e7F, " 1E+07"},    {123456789.0F, " 1.234568E+08"},
        {-0.0F, "-0"},        {-9999999.0F, "-9999999"}, {1.0e-3F, " 0.001"},
    };
    // clang-format on
    for (const auto& [value, text] : cases)
        EXPECT_EQ(std::string_view(formatNumber(value)), text) << value;
}

TEST(FormatNumber, OtherNumbersInSevenDigitsRoundedToNearestTiesToEven) {
    constexpr float infinity = std::numeric_limits<float>::infinity();
    constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
    // clang-format off
    const std::pair<float, std::string_view> cases[] = {
        // Exact ties, to the even digit; the float nearest to 1E-4 lies below it, and its
        // rounding up carries into the plain form.
        {1234567.5F, " 1234568"},      {1234568.5F, " 1234568"},   {8388606.5F, " 8388606"},
        {123456.75F, " 123456.8"},     {12345.625F, " 12345.62"},  {1.0e-4F, " 0.0001"},
        {0.099999994F, " 0.09999999"}, {1.0e-5F, " 1E-05"},        {-1.5e-7F, "-1.5E-07"},
        {0.00012345678F, " 0.0001234568"}, {16777216.0F, " 1.677722E+07"},
        {-123456789.0F, "-1.234568E+08"}, {1.0e-38F, " 9.999999E-39"},
        // The smallest and largest subnormal, the smallest normal and the largest float.
        {std::numeric_limits<float>::denorm_min(), " 1.401298E-45"},
        {1.1754942e-38F, " 1.175494E-38"},
        {std::numeric_limits<float>::min(), " 1.175494E-38"},
        {std::numeric_limits<float>::max(), " 3.402823E+38"},
        {-std::numeric_limits<float>::max(), "-3.402823E+38"},
        {infinity, " INF"},   {-infinity, "-INF"},   {notANumber, " NAN"},  {-notANumber, "-NAN"},
    };
    // clang-format on
    for (const auto& [value, text] : cases)
        EXPECT_EQ(std::string_view(formatNumber(value)), text) << value;
}

}  // namespace
}  // namespace roachlife
