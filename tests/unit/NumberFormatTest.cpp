#include <gtest/gtest.h>

#include <string_view>
#include <utility>

#include "console/NumberFormat.hpp"

namespace roachlife {
namespace {

TEST(FormatNumber, BlankOrMinusThenDigitsAndNothingAfter) {
    // clang-format off
    const std::pair<float, const char*> cases[] = {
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

}  // namespace
}  // namespace roachlife
