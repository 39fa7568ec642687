#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace roachlife {

// The text of a number, held in place rather than on the heap (a day prints three),
// and filled from its end, since digits come last first.
class NumberText {
public:
    // Longer than any text of a float, so nothing is ever cut.
    static constexpr std::size_t capacity = 32;

    NumberText() = default;
    explicit NumberText(std::string_view text)
        : start_(capacity - std::min(text.size(), capacity)) {
        std::copy_n(text.begin(), capacity - start_, chars_.begin() + start_);
    }

    // Puts c in front of the text so far.
    void prepend(char c) { chars_[--start_] = c; }

    operator std::string_view() const { return {chars_.data() + start_, capacity - start_}; }
    friend bool operator==(const NumberText& text, std::string_view other) {
        return std::string_view(text) == other;
    }

private:
    std::array<char, capacity> chars_{};
    std::size_t start_ = capacity;
};

// The text of any number but a plain whole one (see formatNumber).
NumberText generalNumberText(float value);

// The text of a number as the game shows it: one blank (or the minus sign), then up to
// 7 significant digits in plain notation where they can show the value, never a
// trailing blank. Whole numbers below 10 000 000 come out as their digits. The game
// prints only those, three a day, so their way is here, inline.
inline NumberText formatNumber(float value) {
    constexpr float plainLimit = 10'000'000;
    // Minus zero is whole too, but has a sign to show.
    const bool plainWhole = !std::signbit(value) && value < plainLimit &&
                            static_cast<float>(static_cast<std::uint32_t>(value)) == value;
    if (!plainWhole) return generalNumberText(value);
    auto number = static_cast<std::uint32_t>(value);
    NumberText text;
    do {
        text.prepend(static_cast<char>('0' + number % 10));
        number /= 10;
    } while (number != 0);
    text.prepend(' ');
    return text;
}

}  // namespace roachlife
