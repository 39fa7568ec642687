#pragma once

#include <string>
#include <string_view>

#include "console/Terminal.hpp"

namespace roachlife {

// Standard output a screen of cells. The console is its only writer, so it follows the
// cursor's column, which the line editor needs to redraw a line that wraps, and keeps
// what was printed since the last clear, so that the window can be painted again from
// its own state when it changes. Every byte takes one cell: bytes from 127 up, which a
// terminal that reads UTF-8 would draw in more or fewer cells, show as '?'.
class ScreenOutput {
public:
    explicit ScreenOutput(Terminal& terminal) : terminal_(terminal) {}

    void clearScreen() {
        printed_.clear();
        repaint();
    }
    void printText(std::string_view text, bool endsLine);

    void write(std::string_view text) { show(text); }
    void moveCursor(int rows, int column);
    void eraseBelow() { terminal_.eraseBelow(); }
    void repaint();
    void keep(std::string_view line) { printed_.append(line); }

private:
    // Shows a text that may hold line ends.
    void show(std::string_view text);
    // Writes a text without line ends, one cell a byte.
    void writeCells(std::string_view text);

    Terminal& terminal_;
    int column_ = 0;  // the cursor's, from 0
    // Something was shown since the cursor's line began: at column 0 the cursor then
    // stands on the row after one that the line filled.
    bool lineBegun_ = false;
    // Every text and line end printed since the last clear, the lines finished at its
    // asks among them.
    std::string printed_;
};

}  // namespace roachlife
