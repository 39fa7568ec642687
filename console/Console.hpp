#pragma once

#include <optional>
#include <string_view>

#include "console/NumberFormat.hpp"
#include "console/ScreenOutput.hpp"

namespace roachlife {

// The system's only way to show anything, to the game and to the line editor alike. Its
// output is chosen once, when it is made: a screen output when standard output is a
// screen; on a file or a pipe, none, every text and line end going to the terminal's
// queue as it is, and what needs a screen doing nothing. Nothing is a virtual call: a
// scripted game is nothing but printText, whose stream way is here, for the compiler
// to inline (forcing it at every call costs 25 instructions an answer more than its
// own choice).
class Console {
public:
    explicit Console(Terminal& terminal) : terminal_(terminal) {
        if (terminal.outputIsScreen()) screen_.emplace(terminal);
    }

    void clearScreen() {
        if (screen_) screen_->clearScreen();
    }
    void printText(std::string_view text, bool endsLine) {
        if (screen_) [[unlikely]] {
            screen_->printText(text, endsLine);
            return;
        }
        terminal_.write(text);
        if (endsLine) terminal_.write(lineEnd);
    }
    void printNumber(float value, bool endsLine) { printText(formatNumber(value), endsLine); }
    void endLine() { printText({}, true); }
    // What was written goes out first, so that the tone follows it.
    void beep() {
        terminal_.flush();
        terminal_.beep();
    }
    // Sends what is queued; called before the program waits for input, and at exit.
    void flush() { terminal_.flush(); }

    // ---- The output as the line editor uses it: a window of cells `width` columns wide
    // with a cursor. A screen shows the line in place while it is edited, a stream only
    // once it is finished (keep).
    int width() { return terminal_.screenWidth(); }
    // Leaves the cursor on the cell after the last byte, which is column 0 of the next
    // row when the text filled its row.
    void write(std::string_view text) {
        if (screen_) screen_->write(text);
    }
    // By a number of rows (negative: up), to a column counted from 0.
    void moveCursor(int rows, int column) {
        if (screen_) screen_->moveCursor(rows, column);
    }
    // Blanks from the cursor to the end of the window.
    void eraseBelow() {
        if (screen_) screen_->eraseBelow();
    }
    // Paints the window again (see Terminal): what was printed since the last clear,
    // wrapped at the current width, its last text the prompt, the cursor right after it.
    void repaint() {
        if (screen_) screen_->repaint();
    }
    // The edited line is finished, as typed, and stands after its prompt: from now on a
    // repaint shows it there too.
    void keep(std::string_view line) {
        if (screen_) {
            screen_->keep(line);
        } else {
            terminal_.write(line);
        }
    }

private:
    Terminal& terminal_;
    std::optional<ScreenOutput> screen_;  // none on a stream
};

}  // namespace roachlife
