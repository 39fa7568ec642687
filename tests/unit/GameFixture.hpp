#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "game/DayTurn.hpp"
#include "tests/support/FakeTerminal.hpp"
#include "tests/support/WiredGame.hpp"

namespace roachlife::fakes {

// A draw the test wants the generator to make: drawIndex(sides) giving result.
struct Draw {
    int sides;
    int result;
};

// The first generator state from which the draws come out as listed, in order.
inline std::uint32_t stateGiving(const std::vector<Draw>& draws) {
    for (std::uint32_t state = 0; state < (1U << 24); ++state) {
        GameRandom random(state);
        bool all = true;
        for (const Draw& draw : draws) {
            if (random.drawIndex(draw.sides) != draw.result) {
                all = false;
                break;
            }
        }
        if (all) return state;
    }
    ADD_FAILURE() << "no generator state gives these draws";
    return 0;
}

// The state after `steps` draws from `state`.
inline std::uint32_t stateAfter(std::uint32_t state, int steps) {
    GameRandom random(state);
    for (int i = 0; i < steps; ++i) random.drawIndex(1);
    return random.state();
}

// A game on a stream: scripted answers in, the transcript out, dice from a given state.
struct ScriptedGame {
    explicit ScriptedGame(std::string script, std::uint32_t state = GameRandom::initialState)
        : wired(terminal, state) {
        terminal.input = std::move(script);
    }

    std::string transcript() {
        game.console.flush();
        return terminal.output;
    }

    FakeTerminal terminal;
    WiredGame wired;
    Game& game = wired.game;
};

}  // namespace roachlife::fakes
