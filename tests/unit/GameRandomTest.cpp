/*
 * Pins a generator with a 24-bit state to exact states, uniforms and draws, then checks the clock
 * by itself. A step moves the state on, the uniform is the new state over 2^24, and a draw scales
 * that uniform to 1..n. Seeding rewrites the upper two bytes of the state and leaves the low one.
 * Tests that compare several calls from one state make them on copies, since each call advances
 * the generator it is made on.
 */
#include "random/GameRandom.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "random/Clock.hpp"
#include "random/DoubleBits.hpp"

namespace roachlife {
namespace {

constexpr std::uint32_t stateCount = 1U << 24;

// The state the generator moves to next, without disturbing the original.
std::uint32_t peekNext(GameRandom random) {
    random.nextUniform();
    return random.state();
}

TEST(GameRandomSequence, StartsFromTheFixedStateWithoutSeeding) {
    struct Step {
        std::uint32_t state;
        int drawOfTen;
    };
    GameRandom random;
    EXPECT_EQ(random.state(), 327680U);
    EXPECT_EQ(GameRandom(random).nextUniform(), 0.7055475115776062);
    EXPECT_EQ(GameRandom(random).nextUniform(), 11837123 / 16777216.0);
    // The first step gives 11837123 / 2^24 = 0.7055; times 10, rounded down, plus 1 is 8.
    for (const Step& step : {Step{11837123, 8}, Step{8949370, 6}, Step{9722709, 6}}) {
        EXPECT_EQ(random.drawIndex(10), step.drawOfTen);
        EXPECT_EQ(random.state(), step.state);
    }
}

TEST(GameRandomSequence, WrapsThroughZero) {
    EXPECT_EQ(peekNext(GameRandom(0)), 12820163U);

    // The state whose successor is 0, so the uniform is exactly 0.0 and a draw is 1 whatever n is.
    constexpr std::uint32_t beforeZero = 13497921;
    EXPECT_EQ(GameRandom(beforeZero).nextUniform(), 0.0);
    for (int n : {1, 2, 10, 255}) EXPECT_EQ(GameRandom(beforeZero).drawIndex(n), 1) << "n=" << n;
}

TEST(GameRandomSequence, FullPeriodVisitsEveryStateOnceAndNeverReachesOne) {
    const std::uint32_t start = GameRandom::initialState;
    GameRandom random(start);
    // Indexed by state, so a state of 2^24 or more would write past the end. There are as many
    // steps as states, so a repeated state must leave another at zero; a byte count that wrapped
    // round could not hide it.
    std::vector<std::uint8_t> visits(stateCount);
    double highest = 0.0;
    for (std::uint32_t i = 0; i < stateCount; ++i) {
        highest = std::max(highest, random.nextUniform());
        ++visits[random.state()];
    }
    EXPECT_TRUE(
        std::all_of(visits.begin(), visits.end(), [](std::uint8_t count) { return count == 1; }));
    EXPECT_LT(highest, 1.0);
    EXPECT_EQ(random.state(), start);
}

TEST(GameRandomSeed, MixesTheUpperHalfOfTheReading) {
    struct Case {
        double seconds;
        std::uint32_t state;
    };
    // The top 32 bits of 1000.0 are 0x408F4000; their halves XORed give 0x008F, which lands above
    // the low byte 0x00 as 0x008F00 = 36608. For 0.5, 0x3FE0 ^ 0x0000 gives 0x3FE000 = 4186112.
    for (const Case& c : {Case{1000.0, 36608}, Case{0.5, 4186112}}) {
        GameRandom random;
        random.seedFrom(c.seconds);
        EXPECT_EQ(random.state(), c.state) << "seconds=" << c.seconds;
    }
}

TEST(GameRandomSeed, AThousandSecondsDrawsAKnownSequence) {
    GameRandom random;
    random.seedFrom(1000.0);
    for (int expected : {8, 5, 7}) EXPECT_EQ(random.drawIndex(10), expected);
}

TEST(GameRandomSeed, KeepsTheLowByte) {
    GameRandom random(0x1234AB);
    random.seedFrom(1000.0);
    EXPECT_EQ(random.state(), 0x008FABU);

    GameRandom clocked(0x1234AB);
    // The reading is not known here, so only the byte that seeding keeps can be checked.
    clocked.seedFromClock();
    EXPECT_EQ(clocked.state() & 0xFF, 0xABU);
}

TEST(GameRandomSeed, AnyReadingFromTheFixedStateFixesTheLowBytesThatFollow) {
    const double readings[] = {-1.0,
                               -12345.678,
                               0.0,
                               -0.0,
                               1000.0,
                               86400.0 * 365,
                               std::numeric_limits<double>::max(),
                               std::numeric_limits<double>::denorm_min(),
                               std::numeric_limits<double>::infinity()};
    for (double seconds : readings) {
        GameRandom random;
        random.seedFrom(seconds);
        EXPECT_EQ(random.state() & 0xFF, 0U) << "seconds=" << seconds;
        // The low byte of a state depends only on the low byte before it, so from 0x00 it runs
        // through these values whatever the reading put above it.
        for (std::uint32_t lowByte : {0xC3U, 0x7AU, 0x55U}) {
            random.nextUniform();
            EXPECT_EQ(random.state() & 0xFF, lowByte) << "seconds=" << seconds;
        }
    }
}

TEST(GameRandomSeed, OnlyTheUpperThirtyTwoBitsOfTheReadingCount) {
    for (double seconds : {0.5, 1000.0, 123456.789}) {
        const auto bits = bitsOf(seconds);
        // Flips all the lower 32 bits and none of the upper ones.
        const double sameUpperHalf = doubleOf(bits ^ 0xFFFFFFFFU);
        GameRandom a;
        GameRandom b;
        a.seedFrom(seconds);
        b.seedFrom(sameUpperHalf);
        EXPECT_EQ(a.state(), b.state()) << "seconds=" << seconds;
    }
}

TEST(GameRandomDraw, SmallPowersOfTwoTakeTheTopBits) {
    GameRandom random;
    for (int i = 0; i < 4096; ++i) {
        const std::uint32_t next = peekNext(random);
        // With 24 bits in the state, a shift by 23 leaves the top bit and by 21 the top three:
        // 0xB49EC3 gives draws of 2 and 6.
        EXPECT_EQ(GameRandom(random).drawIndex(2), 1 + static_cast<int>(next >> 23));
        EXPECT_EQ(GameRandom(random).drawIndex(8), 1 + static_cast<int>(next >> 21));
        random.nextUniform();
    }
}

TEST(GameRandomDraw, MatchesScaledUniformAndCoversOneToN) {
    for (int n = 1; n <= 255; ++n) {
        // Both start from the same state and must take one step per draw, or they would drift
        // apart. A 24-bit fraction times n up to 255 is exact in a double, so the floor sees no
        // rounding.
        GameRandom draws;
        GameRandom uniforms;
        std::vector<bool> seen(static_cast<std::size_t>(n) + 1);
        for (int i = 0; i < 4096; ++i) {
            const int drawn = draws.drawIndex(n);
            ASSERT_EQ(drawn, static_cast<int>(std::floor(uniforms.nextUniform() * n)) + 1)
                << "n=" << n;
            // These bounds stop the test before a bad draw could index outside the n + 1 flags.
            ASSERT_GE(drawn, 1);
            ASSERT_LE(drawn, n);
            seen[static_cast<std::size_t>(drawn)] = true;
        }
        for (int value = 1; value <= n; ++value)
            EXPECT_TRUE(seen[static_cast<std::size_t>(value)])
                << value << " never drawn for n=" << n;
    }
}

// The next reading that differs from the one before it, less that one: the clock's step.
double clockStep() {
    // Returns only once the reading changes; a backward change would also end the loop, with a
    // negative result.
    const double start = clockSeconds();
    double next = start;
    while (next == start) next = clockSeconds();
    return next - start;
}

TEST(Clock, NeverRunsBackAndStepsByLessThanASecond) {
    double before = clockSeconds();
    for (int i = 0; i < 1000; ++i) {
        const double now = clockSeconds();
        // Equal readings are allowed, as two calls can fall within one step of the clock.
        ASSERT_GE(now, before) << "reading " << i;
        before = now;
    }
    const double step = clockStep();
    EXPECT_GT(step, 0.0);
    EXPECT_LT(step, 1.0);
}

// The clock counts seconds: between two of its readings it counts what the standard
// library's steady clock counts, read on both sides of each, give or take one step of
// its own. Nothing is waited for and nothing is limited in time: the two clocks run
// while the test spins, and only their readings are compared.
TEST(Clock, CountsSecondsAsTheSteadyClockDoes) {
    using Steady = std::chrono::steady_clock;
    const auto seconds = [](Steady::duration span) {
        return std::chrono::duration<double>(span).count();
    };
    const double step = clockStep();
    // The order of the readings matters: the inner steady span lies within the one from first to
    // last, and the outer span encloses it. A pause between two readings therefore cannot break
    // either bound.
    const Steady::time_point outerStart = Steady::now();
    const double first = clockSeconds();
    const Steady::time_point innerStart = Steady::now();
    while (Steady::now() - innerStart < std::chrono::milliseconds(50)) {
    }
    const Steady::time_point innerEnd = Steady::now();
    const double last = clockSeconds();
    const Steady::time_point outerEnd = Steady::now();
    // A reading can lag by up to a step: a clock stepping by 15 ms may show a 50 ms span as 45 or
    // 60.
    EXPECT_GE(last - first, seconds(innerEnd - innerStart) - step);
    EXPECT_LE(last - first, seconds(outerEnd - outerStart) + step);
}

}  // namespace
}  // namespace roachlife
