#pragma once

#include <string_view>

#include "console/Terminal.hpp"

namespace roachlife {

// Standard output a file or a pipe: what needs a screen does nothing, and the console
// writes its texts to the terminal's queue itself. A typed line cannot be edited in
// place there; it is written once, as typed, when it is finished.
class StreamOutput {
public:
    explicit StreamOutput(Terminal& terminal) : terminal_(terminal) {}

    void clearScreen() {}
    void write(std::string_view) {}
    void moveCursor(int, int) {}
    void eraseBelow() {}
    void repaint() {}
    void keep(std::string_view line) { terminal_.write(line); }

private:
    Terminal& terminal_;
};

}  // namespace roachlife
