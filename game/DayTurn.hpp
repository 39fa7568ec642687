#pragma once

#include "game/Game.hpp"

namespace roachlife {

enum class DayOutcome { livesOn, lifeOver };

// One trip for food: the morning report, the food and what comes of it, the changes
// to the life, and the pause. lifeOver when the roach died during the day.
DayOutcome playDay(Game& game, LifeState& life);

}  // namespace roachlife
