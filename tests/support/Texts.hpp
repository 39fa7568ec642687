#pragma once

#include <array>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace roachlife::texts {

// The game's texts as a player sees them, for the C++ tests: the same catalogue as
// tests/support/texts.py, written out here by hand, not taken from the code, so that a
// text changed in the code by mistake fails the tests.

// The questions the game asks, each on its own line right above the answer.
inline constexpr std::string_view pause = "PRESS RETURN TO CONTINUE";
inline constexpr std::string_view foodQuestion = "DO YOU WANT TO STICK AROUND TO EAT? (Y/N)";
inline constexpr std::string_view replayQuestion = "WOULD YOU LIKE TO PLAY AGAIN? Y/N";
// On a terminal the answer is typed on the line after the question, behind this.
inline constexpr std::string_view answerPrompt = "? ";

inline constexpr std::string_view goodMorning = "GOOD MORNING, ROACH.";
inline constexpr std::string_view otherRoachFirst = "SOME OTHER ROACH WAS HERE FIRST";
inline constexpr std::string_view diedOfHunger = "YOU DIED OF HUNGER";
inline constexpr std::string_view lifeOver = "YOUR LIFE AS A COCKROACH IS OVER.";
inline constexpr std::string_view speciesLivesOn = "BUT YOUR SPECIES WILL LIVE ON FOREVER.";
inline constexpr std::string_view farewell = "BYE-BYE ROACH!";
inline constexpr std::string_view crawlOn = "YOU CRAWL ON, ENDLESSLY SEARCHING FOR FOOD.";
inline constexpr std::string_view nothingHere = "THERE'S NOTHING TO EAT HERE.";
inline constexpr std::string_view firstPlace = "INSIDE WALL";

inline constexpr std::array<std::string_view, 4> escapeLines = {
    "USING THE ABILITIES DEVELOPED BY YOUR KIND", "THROUGH MILLIONS OF YEARS OF EVOLUTION",
    "YOU ESCAPE", "BUT YOU DON'T GET ANYTHING TO EAT."};
inline constexpr std::array<std::string_view, 2> exterminatorLines = {
    "YOU ESCAPE, BUT THE EXTERMINATOR", "WIPES OUT MOST OF THE OTHER ROACHES IN THE KITCHEN"};

inline std::string offerLine(std::string_view food) { return "YOU SEE SOME " + std::string(food); }
inline std::string mealLine(std::string_view food) {
    return "QUICKLY, YOU DEVOUR THE " + std::string(food);
}
// The first line of an enemy's coming, instead of the meal; enemyLine follows.
inline std::string encounterLine(std::string_view food) {
    return "YOU STOP TO EAT THE " + std::string(food);
}
inline std::string enemyLine(std::string_view enemy) {
    return "BUT SUDDENLY, A GIANT " + std::string(enemy) + " APPEARS!!";
}

// The report that starts every day, up to the place the roach is in.
inline std::vector<std::string> morningLines(int roaches, int hunger, int trips,
                                             std::string_view place) {
    return {std::string(goodMorning),
            "THERE ARE NOW " + std::to_string(roaches) + " ROACHES IN THE KITCHEN.",
            "YOUR HUNGER LEVEL IS " + std::to_string(hunger),
            "YOU HAVE MADE " + std::to_string(trips) + " TRIPS FOR FOOD",
            "",
            "YOU ARE NOW " + std::string(place)};
}

// The end-of-life report of a life of this many trips, up to the replay question.
inline std::vector<std::string> reportLines(int trips, std::string_view rating) {
    return {std::string(lifeOver), std::string(speciesLivesOn),
            "YOU LASTED " + std::to_string(trips) + " TRIPS",
            "YOU ARE A " + std::string(rating) + " ROACH.", std::string(replayQuestion)};
}

// Texts as the game writes them on a stream: each ended by CR LF.
inline std::string stream(std::initializer_list<std::string_view> lines) {
    std::string bytes;
    for (const std::string_view line : lines) bytes.append(line).append("\r\n");
    return bytes;
}
template <typename Lines>
std::string stream(const Lines& lines) {
    std::string bytes;
    for (const auto& line : lines) bytes.append(line).append("\r\n");
    return bytes;
}

}  // namespace roachlife::texts
