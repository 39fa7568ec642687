#pragma once

#include "console/AnswerReader.hpp"
#include "console/Console.hpp"
#include "game/Content.hpp"
#include "random/GameRandom.hpp"

namespace roachlife {

// The four numbers of one life. They only ever hold whole values.
struct LifeState {
    float roachCount;  // roaches in the kitchen
    float hunger;      // the hunger level
    float trips;       // days of this life completed
    float place;       // the current row of the place table
};

enum class DayOutcome { livesOn, lifeOver };

// What the game reaches, for the whole run: where it prints, whom it asks, its dice and
// its content. The program wires it to the system's terminal, the tests to fakes.
struct Game {
    Console& console;
    AnswerReader& answers;
    GameRandom& random;
    const ContentTables& tables;
};

// One trip for food: the morning report, the food and what comes of it, the changes
// to the life, and the pause. lifeOver when the roach died during the day.
DayOutcome playDay(Game& game, LifeState& life);

}  // namespace roachlife
