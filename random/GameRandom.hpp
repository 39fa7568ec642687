#pragma once

#include <cstdint>

namespace roachlife {

// The one source of chance in the game: a 24-bit linear congruential generator.
// A given state always yields the same draws, so a state is a whole game's dice.
class GameRandom {
public:
    static constexpr std::uint32_t initialState = 0x50000;  // 327680

    explicit GameRandom(std::uint32_t state = initialState);

    // Mixes one clockSeconds() reading into the state (see seedFrom).
    void seedFromClock();
    // The mixing rule for a given clock reading: the upper 16 bits of the state become
    // the XOR of the two halves of the upper 32 bits of the reading's bit pattern;
    // the low 8 bits of the state are kept.
    void seedFrom(double seconds);

    // One generator step; the new state divided by 2^24, in [0, 1).
    double nextUniform();
    // One generator step scaled to a whole number from 1 to n (n from 1 to 255).
    int drawIndex(int n);

    std::uint32_t state() const { return state_; }

private:
    std::uint32_t state_;
};

}  // namespace roachlife
