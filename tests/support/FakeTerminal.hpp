#pragma once

#include <algorithm>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "console/Terminal.hpp"

namespace roachlife::fakes {

// A terminal in memory. Output is recorded as bytes; on a screen, the screen
// operations are recorded among them as bracketed tokens, so tests can see their order.
class FakeTerminal : public Terminal {
public:
    bool screen = false;        // standard output is a screen
    bool consoleInput = false;  // standard input is a console
    int width = 80;
    std::string output;  // everything flushed so far
    std::string input;   // stream input, handed out in chunks of readChunk bytes
    std::size_t readChunk = 7;
    // A player who reads the screen: asked for more input, it answers what it sees.
    std::function<std::string(const std::string& output)> player;
    std::deque<Key> keys;  // console input; keyEndOfInput once they run out
    bool lost = false;
    int flushes = 0;
    int reads = 0;
    int beeps = 0;
    bool keysTaken = false;

    bool outputIsScreen() override { return screen; }
    int readScreenWidth() override { return width; }
    bool outputLost() override { return lost; }
    void clearScreen() override { write("[clear]"); }
    void moveCursor(int rows, int column) override {
        write("[move " + std::to_string(rows) + "," + std::to_string(column) + "]");
    }
    void finishFullRow() override { write("[full]"); }
    void eraseBelow() override { write("[erase]"); }
    void beep() override { ++beeps; }
    bool inputIsConsole() override { return consoleInput; }
    void takeKeys() override { keysTaken = true; }
    std::size_t readInput(char* buffer, std::size_t size) override {
        ++reads;
        if (input.empty() && player) input = player(output);
        const std::size_t count = std::min({size, readChunk, input.size()});
        input.copy(buffer, count);
        input.erase(0, count);
        return count;
    }
    Key readKey() override {
        if (keys.empty()) return keyEndOfInput;
        const Key key = keys.front();
        keys.pop_front();
        return key;
    }

    void send(std::string_view bytes) override {
        output += bytes;
        ++flushes;
    }

    // Queues the bytes of text as keys, CR as Return.
    void type(std::string_view text) {
        for (const char c : text)
            keys.push_back(c == '\r' ? Key{keyEnter} : Key{static_cast<unsigned char>(c)});
    }
};

}  // namespace roachlife::fakes
