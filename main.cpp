#include "console/AnswerReader.hpp"
#include "console/Console.hpp"
#include "console/Terminal.hpp"
#include "game/Content.hpp"
#include "game/Game.hpp"
#include "random/GameRandom.hpp"

namespace roachlife {
namespace {

// The whole run, wired here and nowhere else: prepared once (the content's cursor on its
// first item, the dice seeded from the clock, the tables filled), then lives on the
// system's terminal, through a console whose output is chosen there once.
void runGame() {
    ContentStream content;
    content.rewind();
    GameRandom random;
    random.seedFromClock();
    const ContentTables tables = loadContentTables(content);

    Terminal& terminal = systemTerminal();
    Console console(terminal);
    AnswerReader answers(terminal, console);
    Game game{console, answers, random, tables};
    playLives(game);
}

}  // namespace
}  // namespace roachlife

// The program takes no arguments; any that are given are ignored.
int main() {
    roachlife::runGame();
    return 0;
}
