#pragma once

#include <string_view>

#include "game/DayTurn.hpp"

namespace roachlife {

// Every life starts the same way: two roaches, hunger 10, no trips, inside the wall.
inline constexpr LifeState newLife{2, 10, 0, 9};

// The rating word of a life that lasted this many trips.
std::string_view ratingFor(float trips);

// Plays lives, each closed by its report, until the player declines another one, and
// sends the last of the output.
void playLives(Game& game);

}  // namespace roachlife
