/*
 * Runs one life after another, each from a fresh copy of newLife, day by day until playDay reports
 * lifeOver; the closing report rates its trips and asks the question whose answer decides on
 * another round.
 */
#include "game/Game.hpp"

#include <array>

#include "game/DayTurn.hpp"

namespace roachlife {

namespace {

struct RatingBand {
    float fewestTrips;
    std::string_view rating;
};

// Best first; each bound belongs to its band.
constexpr std::array ratingBands = {
    RatingBand{30, "SUPER"},
    RatingBand{20, "WONDER"},
    RatingBand{10, "GOOD"},
};
constexpr std::string_view lowestRating = "NOT VERY SMART";

void reportEndOfLife(Console& console, const LifeState& life) {
    console.printText("YOUR LIFE AS A COCKROACH IS OVER.", true);
    console.printText("BUT YOUR SPECIES WILL LIVE ON FOREVER.", true);
    console.printText("YOU LASTED", false);
    console.printNumber(life.trips, false);
    console.printText(" TRIPS", true);
    console.printText("YOU ARE A ", false);
    console.printText(ratingFor(life.trips), false);
    console.printText(" ROACH.", true);
    console.printText("WOULD YOU LIKE TO PLAY AGAIN? Y/N", true);
}

}  // namespace

std::string_view ratingFor(float trips) {
    for (const RatingBand& band : ratingBands) {
        // The first bound reached wins, so the bands must stay in descending order: 25 trips miss
        // 30 but reach 20, while 9 reach none.
        if (trips >= band.fewestTrips) return band.rating;
    }
    return lowestRating;
}

void playLives(Game& game) {
    do {
        LifeState life = newLife;
        // The body is empty because playDay changes life itself; the fatal day adds no trip.
        while (playDay(game, life) == DayOutcome::livesOn) {
        }
        reportEndOfLife(game.console, life);
    } while (isYes(game.answers.askAnswer()));
    game.console.printText("BYE-BYE ROACH!", true);
    game.console.flush();
}

}  // namespace roachlife
