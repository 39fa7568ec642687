#pragma once

#include <string>

namespace roachlife {

// The text of a number as the game shows it: one blank (or the minus sign), then up to
// 7 significant digits in plain notation where they can show the value, never a
// trailing blank. Whole numbers below 10 000 000 come out as their digits.
std::string formatNumber(float value);

}  // namespace roachlife
