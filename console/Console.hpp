#pragma once

#include <string_view>
#include <variant>

#include "console/NumberFormat.hpp"
#include "console/ScreenOutput.hpp"
#include "console/StreamOutput.hpp"

namespace roachlife {

// The system's only way to show anything, to the game and to the line editor alike. Its
// output is chosen once, when it is made: a screen output when standard output is a
// screen, a stream output when it is a file or a pipe. Neither is reached through a
// virtual call: a scripted game is nothing but printText, whose stream way is here,
// inline, and the screen's a call.
class Console {
public:
    explicit Console(Terminal& terminal) : terminal_(terminal), output_(outputFor(terminal)) {}

    void clearScreen() {
        onOutput([](auto& output) { output.clearScreen(); });
    }
    void printText(std::string_view text, bool endsLine) {
        if (auto* const screen = std::get_if<ScreenOutput>(&output_)) [[unlikely]] {
            screen->printText(text, endsLine);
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
        onOutput([text](auto& output) { output.write(text); });
    }
    // By a number of rows (negative: up), to a column counted from 0.
    void moveCursor(int rows, int column) {
        onOutput([rows, column](auto& output) { output.moveCursor(rows, column); });
    }
    // Blanks from the cursor to the end of the window.
    void eraseBelow() {
        onOutput([](auto& output) { output.eraseBelow(); });
    }
    // Paints the window again (see Terminal): what was printed since the last clear,
    // wrapped at the current width, its last text the prompt, the cursor right after it.
    void repaint() {
        onOutput([](auto& output) { output.repaint(); });
    }
    // The edited line is finished, as typed, and stands after its prompt: from now on a
    // repaint shows it there too.
    void keep(std::string_view line) {
        onOutput([line](auto& output) { output.keep(line); });
    }

private:
    using Output = std::variant<StreamOutput, ScreenOutput>;

    static Output outputFor(Terminal& terminal) {
        if (terminal.outputIsScreen()) return Output(std::in_place_type<ScreenOutput>, terminal);
        return Output(std::in_place_type<StreamOutput>, terminal);
    }
    template <typename Call>
    void onOutput(Call call) {
        std::visit(call, output_);
    }

    Terminal& terminal_;
    Output output_;
};

}  // namespace roachlife
