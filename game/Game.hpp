#pragma once

#include <string_view>

#include "console/AnswerReader.hpp"
#include "console/Console.hpp"
#include "game/Content.hpp"
#include "random/GameRandom.hpp"

namespace roachlife {

// What the game reaches, for the whole run: where it prints, whom it asks, its dice and
// its content. The program wires it to the system's terminal, the tests to fakes.
struct Game {
    Console& console;
    AnswerReader& answers;
    GameRandom& random;
    const ContentTables& tables;
};

// The four numbers of one life. They only ever hold whole values.
struct LifeState {
    float roachCount;  // roaches in the kitchen
    float hunger;      // the hunger level
    float trips;       // days of this life completed
    float place;       // the current row of the place table
};

// Every life starts the same way: two roaches, hunger 10, no trips, inside the wall.
inline constexpr LifeState newLife{2, 10, 0, 9};

// The rating word of a life that lasted this many trips.
std::string_view ratingFor(float trips);

// Plays lives, each closed by its report, until the player declines another one, and
// sends the last of the output.
void playLives(Game& game);

}  // namespace roachlife
