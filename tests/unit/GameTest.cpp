#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <utility>

#include "GameFixture.hpp"
#include "game/Game.hpp"
#include "tests/support/Texts.hpp"

namespace roachlife {
namespace {

using fakes::ScriptedGame;

TEST(Rating, EachBoundBelongsToTheHigherBand) {
    // clang-format off
    const std::pair<float, const char*> cases[] = {
        {0, "NOT VERY SMART"}, {1, "NOT VERY SMART"}, {9, "NOT VERY SMART"},
        {10, "GOOD"},          {19, "GOOD"},          {20, "WONDER"},
        {29, "WONDER"},        {30, "SUPER"},         {250, "SUPER"},
    };
    // clang-format on
    for (const auto& [trips, rating] : cases) EXPECT_EQ(ratingFor(trips), rating) << trips;
}

std::string readFixture(const std::string& name) {
    std::ifstream file(std::string(ROACHLIFE_FIXTURES) + "/" + name, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

std::string repeated(const std::string& text, int times) {
    std::string all;
    for (int i = 0; i < times; ++i) all += text;
    return all;
}

// Seeded as from a clock reading of 1000 s, answered Y 24 times: a first life killed
// by a cat after 4 trips, a replay, and a second life of escapes, a crowded morning and
// meals that ends in hunger after the answers run out, then the farewell.
TEST(PlayLives, AWholeRunFromAKnownStateGivesItsTranscript) {
    ScriptedGame scripted(repeated("Y\n", 24));
    scripted.game.random.seedFrom(1000.0);
    playLives(scripted.game);
    EXPECT_EQ(scripted.transcript(), readFixture("two-lives.transcript"));
}

// Declining every food, a life always lasts 9 trips: hunger 10 grows to 20 on day 10.
const std::string lifeReport = texts::stream({texts::diedOfHunger}) +
                               texts::stream(texts::reportLines(9, "NOT VERY SMART"));
const std::string replayQuestion = texts::stream({texts::replayQuestion});

// A player who declines every food, answers the first replay question with `replay`
// and any later one with "N".
void answerReplayWith(ScriptedGame& scripted, const std::string& replay) {
    scripted.terminal.player = [replay, asked = 0](const std::string& output) mutable {
        if (!output.ends_with(replayQuestion)) return std::string("N\n");
        return ++asked == 1 ? replay + "\n" : std::string("N\n");
    };
}

std::size_t count(const std::string& text, const std::string& part) {
    std::size_t found = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++found;
    return found;
}

TEST(PlayLives, OnlyExactlyYPlaysAgain) {
    // clang-format off
    const std::pair<const char*, std::size_t> cases[] = {
        {"Y", 2}, {"y", 1}, {"YES", 1}, {"N", 1}, {"", 1}, {" Y,N", 2}, {"Y ", 1},
    };
    // clang-format on
    for (const auto& [replay, lives] : cases) {
        ScriptedGame scripted("");
        answerReplayWith(scripted, replay);
        playLives(scripted.game);
        const std::string transcript = scripted.transcript();
        EXPECT_EQ(count(transcript, lifeReport), lives) << replay;
        EXPECT_TRUE(transcript.ends_with(lifeReport + texts::stream({texts::farewell}))) << replay;
    }
}

TEST(PlayLives, ANewLifeStartsAfreshWithTheDiceRunningOn) {
    ScriptedGame scripted("");
    scripted.game.random.seedFrom(1000.0);
    answerReplayWith(scripted, "Y");
    playLives(scripted.game);
    const std::string transcript = scripted.transcript();
    const std::string firstMorning =
        texts::stream(texts::morningLines(2, 10, 0, texts::firstPlace));
    const auto secondLife = transcript.find(lifeReport);
    ASSERT_NE(secondLife, std::string::npos);
    EXPECT_EQ(transcript.compare(secondLife + lifeReport.size(), firstMorning.size(), firstMorning),
              0);

    // The second life's days are not the first's again: the generator ran on.
    const std::string first = transcript.substr(0, secondLife);
    const std::string second = transcript.substr(secondLife + lifeReport.size());
    EXPECT_NE(second.substr(0, first.size()), first);
}

}  // namespace
}  // namespace roachlife
