#include "console/Terminal.hpp"
#include "game/Game.hpp"

// The program: the game on the system's terminal, its dice seeded once from the clock.
// It takes no arguments; any that are given are ignored.
int main() {
    roachlife::GameRandom dice;
    dice.seedFromClock();
    roachlife::Game game(roachlife::systemTerminal(), dice);
    roachlife::playLives(game);
    return 0;
}
