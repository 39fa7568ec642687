#pragma once

#include <cstdint>

#include "console/AnswerReader.hpp"
#include "console/Console.hpp"
#include "console/Terminal.hpp"
#include "game/Content.hpp"
#include "game/Game.hpp"
#include "random/GameRandom.hpp"

namespace roachlife::fakes {

// The tables as the program reads them at start-up.
inline ContentTables builtInTables() {
    ContentStream content;
    content.rewind();
    return loadContentTables(content);
}

// A game wired as the program wires one, on a test's terminal and with dice from a
// given generator state: what the unit tests and the fuzz targets play. The game holds
// references to the parts beside it, so it is neither copied nor moved.
struct WiredGame {
    WiredGame(Terminal& terminal, std::uint32_t state)
        : console(terminal), answers(terminal, console), random(state) {}
    WiredGame(const WiredGame&) = delete;
    WiredGame& operator=(const WiredGame&) = delete;

    Console console;
    AnswerReader answers;
    GameRandom random;
    const ContentTables tables = builtInTables();
    Game game{console, answers, random, tables};
};

}  // namespace roachlife::fakes
