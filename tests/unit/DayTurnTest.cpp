/*
 * Plays days through playDay and compares what they leave behind: the transcript, the outcome, the
 * numbers of the life and the state of the generator. The table tests describe each day as a
 * DayCase, which play runs: it picks a generator state from the scripted draws, feeds in the
 * scripted answers and checks the results against the row. Small helpers build the expected
 * transcript from the shared texts. The last two tests start from plain generator states and check
 * what must hold whatever is drawn.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "GameFixture.hpp"
#include "game/DayTurn.hpp"
#include "tests/support/Texts.hpp"

namespace roachlife {
namespace {

using fakes::Draw;
using fakes::ScriptedGame;
using fakes::stateAfter;
using fakes::stateGiving;

namespace t = texts;

std::string morning(int roaches, int hunger, int trips, const std::string& place) {
    return t::stream(t::morningLines(roaches, hunger, trips, place));
}

// A braced list picks the initializer_list overload of stream, since a template parameter cannot
// be deduced from braces; the arrays passed for escape and exterminator go to the template.
const std::string nothingHere = t::stream({t::nothingHere});
const std::string crawl = t::stream({t::crawlOn});
const std::string pause = t::stream({t::pause});
const std::string crowded = t::stream({t::otherRoachFirst});
const std::string died = t::stream({t::diedOfHunger});
const std::string escape = t::stream(t::escapeLines);
const std::string exterminator = t::stream(t::exterminatorLines);

std::string offer(std::string_view food) {
    return t::stream({t::offerLine(food), t::foodQuestion});
}
std::string meal(std::string_view food) { return t::stream({t::mealLine(food)}); }
// These two lines take the place of the meal line, so a case uses either meal or attack after its
// offer, not both.
std::string attack(std::string_view food, std::string_view enemy) {
    return t::stream({t::encounterLine(food), t::enemyLine(enemy)});
}

// One scripted day. A draw is written as the number of sides and the result, so {10, 3} is a 3 on
// a roll of ten. The draws stand in the order the day makes them: crowding, food, danger roll,
// enemy, escape roll and move, leaving out those that its course does not reach.
struct DayCase {
    const char* name;
    // Roaches, hunger, trips and place, in that order.
    LifeState morning;
    // The pause reads an answer too, so a day that offers food and is survived needs two lines, as
    // in "Y\n\n". A day that ends the life has no pause.
    std::string answers;
    std::vector<Draw> draws;  // exactly the draws the day must make
    std::string lines;        // what follows the morning report
    DayOutcome outcome;
    // A survived day doubles the roaches, adds a trip and moves on. A day that kills leaves all
    // three steps out: {16, 19, 3, 7} ends as {16, 20, 3, 7}.
    LifeState evening;
};

// placeName must be the name of the place in c.morning, since the report shows the name while the
// state holds only the number.
void play(const DayCase& c, const std::string& placeName) {
    SCOPED_TRACE(c.name);
    const std::uint32_t start = stateGiving(c.draws);
    ScriptedGame scripted(c.answers, start);
    LifeState life = c.morning;
    EXPECT_EQ(playDay(scripted.game, life), c.outcome);
    // The report is built from c.morning and not from life, which playDay has already changed. The
    // casts are needed because the state's numbers are floats, and to_string would write those
    // with decimals.
    EXPECT_EQ(scripted.transcript(),
              morning(static_cast<int>(c.morning.roachCount), static_cast<int>(c.morning.hunger),
                      static_cast<int>(c.morning.trips), placeName) +
                  c.lines);
    EXPECT_EQ(life.roachCount, c.evening.roachCount);
    EXPECT_EQ(life.hunger, c.evening.hunger);
    EXPECT_EQ(life.trips, c.evening.trips);
    EXPECT_EQ(life.place, c.evening.place);
    // No draw more, none fewer.
    EXPECT_EQ(scripted.game.random.state(), stateAfter(start, static_cast<int>(c.draws.size())));
}

// Place 1 is BEHIND REFRIGERATOR (danger 2); food 1 CAKE (5), 2 OLD BANANA (3), 6 SOAP (0);
// enemies 1 EXTERMINATOR (99), 2 CAT (9), 3 FOOT (2).
TEST(PlayDay, EveryWayADayCanGo) {
    // clang-format off
    const DayCase cases[] = {
        {"nothing here", {16, 12, 3, 7}, "", {{8, 2}},
         nothingHere + crawl + pause, DayOutcome::livesOn, {32, 13, 4, 2}},
        {"crowded out", {2048, 12, 10, 1}, "", {{2, 2}, {8, 5}},
         crowded + nothingHere + crawl + pause,
         DayOutcome::livesOn, {4096, 13, 11, 5}},
        {"declined", {16, 12, 3, 1}, "N\n\n", {{8, 2}, {8, 4}},
         offer("OLD BANANA") + crawl + pause, DayOutcome::livesOn,
         {32, 13, 4, 4}},
        {"meal", {16, 12, 3, 1}, "Y\n\n", {{8, 1}, {10, 3}, {8, 4}},
         offer("CAKE") + meal("CAKE") + pause,
         DayOutcome::livesOn, {32, 7, 4, 4}},
        {"exterminator, on a roll equal to the danger", {64, 12, 3, 1}, "Y\n\n",
         {{8, 2}, {10, 2}, {8, 1}, {8, 6}},
         offer("OLD BANANA") + attack("OLD BANANA", "EXTERMINATOR") + exterminator + pause,
         DayOutcome::livesOn, {4, 13, 4, 6}},
        {"escape, on a roll equal to the threat", {16, 12, 3, 1}, "Y\n\n",
         {{8, 2}, {10, 1}, {8, 3}, {10, 2}, {8, 8}},
         offer("OLD BANANA") + attack("OLD BANANA", "FOOT") + escape + pause,
         DayOutcome::livesOn, {32, 14, 4, 8}},
        {"killed", {16, 12, 3, 1}, "Y\n", {{8, 2}, {10, 1}, {8, 2}, {10, 8}},
         offer("OLD BANANA") + attack("OLD BANANA", "CAT"),
         DayOutcome::lifeOver, {16, 12, 3, 1}},
    };
    // clang-format on
    for (const DayCase& c : cases) {
        // The name covers just the two places the cases start from, 7 and 1; a case starting
        // anywhere else needs its own name here.
        play(c, c.morning.place == 7 ? "ON CEILING" : "BEHIND REFRIGERATOR");
    }
}

// Cases on both sides of each limit. Hunger kills from 20 on: an ordinary hungry day adds 1, so 18
// lives and 19 dies, while an escape adds 2 and kills at 18. The exterminator leaves 64 / 32 = 2
// roaches, which stay 2 if the roach then starves. CAKE takes 5 off a hunger of 3 and stops at 0.
// Crowding is drawn for at 2048 roaches but not at 1024, and doubling ends at 65536.
TEST(PlayDay, Boundaries) {
    // clang-format off
    const DayCase cases[] = {
        {"hunger 19 lives on", {16, 18, 3, 7}, "", {{8, 2}},
         nothingHere + crawl + pause, DayOutcome::livesOn, {32, 19, 4, 2}},
        {"hunger 20 dies, without moving", {16, 19, 3, 7}, "", {},
         nothingHere + crawl + died, DayOutcome::lifeOver, {16, 20, 3, 7}},
        {"an escape at 18 starves", {16, 18, 3, 1}, "Y\n", {{8, 2}, {10, 1}, {8, 3}, {10, 2}},
         offer("OLD BANANA") + attack("OLD BANANA", "FOOT") + escape + died,
         DayOutcome::lifeOver, {16, 20, 3, 1}},
        {"the exterminator, then starving", {64, 19, 3, 1}, "Y\n", {{8, 2}, {10, 2}, {8, 1}},
         offer("OLD BANANA") + attack("OLD BANANA", "EXTERMINATOR") + exterminator + died,
         DayOutcome::lifeOver, {2, 20, 3, 1}},
        {"a meal never leaves hunger below 0", {16, 3, 3, 1}, "Y\n\n", {{8, 1}, {10, 3}, {8, 4}},
         offer("CAKE") + meal("CAKE") + pause,
         DayOutcome::livesOn, {32, 0, 4, 4}},
        {"soap feeds nothing", {16, 12, 3, 1}, "Y\n\n", {{8, 6}, {10, 10}, {8, 4}},
         offer("SOAP") + meal("SOAP") + pause,
         DayOutcome::livesOn, {32, 12, 4, 4}},
        {"1024 roaches never draw for crowding", {1024, 12, 9, 1}, "N\n\n", {{8, 2}, {8, 4}},
         offer("OLD BANANA") + crawl + pause, DayOutcome::livesOn,
         {2048, 13, 10, 4}},
        {"2048 roaches draw and may still eat", {2048, 12, 10, 1}, "N\n\n",
         {{2, 1}, {8, 2}, {8, 4}},
         offer("OLD BANANA") + crawl + pause, DayOutcome::livesOn,
         {4096, 13, 11, 4}},
        {"32768 doubles", {32768, 12, 14, 7}, "", {{8, 2}},
         nothingHere + crawl + pause, DayOutcome::livesOn, {65536, 13, 15, 2}},
        {"65536 stays", {65536, 12, 15, 7}, "", {{8, 2}},
         nothingHere + crawl + pause, DayOutcome::livesOn, {65536, 13, 16, 2}},
        {"the move is drawn again onto another place", {16, 12, 3, 7}, "",
         {{8, 7}, {8, 7}, {8, 1}},
         nothingHere + crawl + pause, DayOutcome::livesOn, {32, 13, 4, 1}},
        {"only exactly Y accepts", {16, 12, 3, 1}, "y\n\n", {{8, 2}, {8, 4}},
         offer("OLD BANANA") + crawl + pause, DayOutcome::livesOn,
         {32, 13, 4, 4}},
        {"the pause's answer changes nothing", {16, 12, 3, 7}, "Y\n", {{8, 2}},
         nothingHere + crawl + pause, DayOutcome::livesOn, {32, 13, 4, 2}},
    };
    // clang-format on
    for (const DayCase& c : cases) {
        play(c, c.morning.place == 7 ? "ON CEILING" : "BEHIND REFRIGERATOR");
    }
}

// The roach starts in place 9, which has no food, and two roaches are too few for crowding, so the
// move is the day's only draw. It comes after everything the transcript shows of the place, which
// is why the text is the same for every state. A move draws from 1 to 8 and so cannot hit 9 and be
// repeated: one step of the generator is exact.
TEST(PlayDay, TheFirstDayIsAlwaysTheSame) {
    const std::string firstDay = morning(2, 10, 0, std::string(t::firstPlace)) + nothingHere +
                                 crawl + pause;
    for (const std::uint32_t state : {0U, 36608U, 4186112U, 16777215U}) {
        ScriptedGame scripted("", state);
        LifeState life{2, 10, 0, 9};
        EXPECT_EQ(playDay(scripted.game, life), DayOutcome::livesOn);
        EXPECT_EQ(scripted.transcript(), firstDay);
        EXPECT_EQ(scripted.game.random.state(), stateAfter(state, 1));
        EXPECT_EQ(life.roachCount, 4);
        EXPECT_EQ(life.hunger, 11);
        EXPECT_EQ(life.trips, 1);
        EXPECT_GE(life.place, 1);
        EXPECT_LE(life.place, 8);
    }
}

TEST(PlayDay, PlacesNeverRepeatAndNeverLeaveTheFirstEight) {
    // One game serves all the lives, so the generator runs on from one to the next and each life
    // sees other draws.
    ScriptedGame scripted("", 12345);
    for (int life = 0; life < 200; ++life) {
        LifeState state{2, 10, 0, 9};
        float before = state.place;
        // With no answers no food is accepted, so hunger climbs by 1 a day from 10, and the tenth
        // day ends the life at 20 after nine moves. That last day is kept out of the checks
        // because a roach that dies stays where it was.
        while (playDay(scripted.game, state) == DayOutcome::livesOn) {
            EXPECT_NE(state.place, before);
            EXPECT_GE(state.place, 1);
            EXPECT_LE(state.place, 8);
            // Each move is compared with the place just left, not with the one the life began in.
            before = state.place;
        }
    }
}

}  // namespace
}  // namespace roachlife
