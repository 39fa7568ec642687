#pragma once

#include <string_view>

#include "console/EditorScreen.hpp"

namespace roachlife {

// Standard output a file or a pipe: every text and line end goes to the terminal's
// queue as it is, and what needs a screen does nothing. A typed line cannot be edited
// in place there; it is written once, as typed, when it is finished.
class StreamOutput final : public EditorScreen {
public:
    using EditorScreen::EditorScreen;

    void clearScreen() {}
    void printText(std::string_view text, bool endsLine) {
        terminal_.write(text);
        if (endsLine) terminal_.write(lineEnd);
    }

    void write(std::string_view) override {}
    void moveCursor(int, int) override {}
    void eraseBelow() override {}
    void repaint() override {}
    void keep(std::string_view line) override { terminal_.write(line); }
};

}  // namespace roachlife
