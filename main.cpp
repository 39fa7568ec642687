#include "console/AnswerReader.hpp"
#include "console/Console.hpp"
#include "console/Terminal.hpp"
#include "game/Content.hpp"
#include "game/Game.hpp"
#include "random/GameRandom.hpp"

// The program: the game on the system's terminal, its output chosen there once, its dice
// seeded once from the clock. It takes no arguments; any that are given are ignored.
int main() {
    using namespace roachlife;
    Terminal& terminal = systemTerminal();
    Console console(terminal);
    AnswerReader answers(terminal, console);
    GameRandom dice;
    dice.seedFromClock();
    const ContentTables tables = loadBuiltInContent();
    Game game{console, answers, dice, tables};
    playLives(game);
    return 0;
}
