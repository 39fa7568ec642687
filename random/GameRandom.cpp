#include "random/GameRandom.hpp"

#include "random/Clock.hpp"
#include "random/DoubleBits.hpp"

namespace roachlife {

namespace {

constexpr std::uint32_t multiplier = 0xFD43FD;  // 16598013
constexpr std::uint32_t increment = 0xC39EC3;   // 12820163
constexpr int stateBits = 24;
constexpr std::uint32_t stateMask = (1U << stateBits) - 1;
constexpr double stateRange = 1U << stateBits;

// Unsigned wrap-around keeps the low 24 bits exact, which is all the state holds.
constexpr std::uint32_t step(std::uint32_t state) {
    return (state * multiplier + increment) & stateMask;
}

}  // namespace

GameRandom::GameRandom(std::uint32_t state) : state_(state & stateMask) {}

void GameRandom::seedFromClock() { seedFrom(clockSeconds()); }

void GameRandom::seedFrom(double seconds) {
    // The upper half of the bit pattern holds the sign, the exponent and the leading
    // fraction bits: enough to tell readings apart, the same on every platform.
    const auto high = static_cast<std::uint32_t>(bitsOf(seconds) >> 32);
    const std::uint32_t mixed = (high >> 16) ^ (high & 0xFFFF);
    constexpr std::uint32_t keptBits = 0xFF;
    state_ = (mixed << 8) | (state_ & keptBits);
}

double GameRandom::nextUniform() {
    state_ = step(state_);
    return state_ / stateRange;
}

int GameRandom::drawIndex(int n) {
    state_ = step(state_);
    // Integer form of floor(state / 2^24 * n) + 1, so no rounding can reach n + 1.
    const std::uint64_t scaled = static_cast<std::uint64_t>(state_) * static_cast<std::uint64_t>(n);
    return static_cast<int>(scaled >> stateBits) + 1;
}

}  // namespace roachlife
