#pragma once

#include <string_view>
#include <variant>

#include "console/NumberFormat.hpp"
#include "console/ScreenOutput.hpp"
#include "console/StreamOutput.hpp"

namespace roachlife {

// The system's only way to show anything, to the game and to the line input alike. Its
// output is chosen once, when it is made: a screen output when standard output is a
// screen, a stream output when it is a file or a pipe. A scripted game is nothing but
// these calls, so they reach the output inline, not through a virtual call.
class Console {
public:
    explicit Console(Terminal& terminal) : terminal_(terminal), output_(outputFor(terminal)) {}

    void clearScreen() {
        std::visit([](auto& output) { output.clearScreen(); }, output_);
    }
    // The stream's way inline, the screen's a call: a scripted game is nothing but these
    // calls, and std::visit made each of them a call of its own (callgrind: 5% more
    // instructions per answer).
    void printText(std::string_view text, bool endsLine) {
        if (auto* const screen = std::get_if<ScreenOutput>(&output_)) [[unlikely]] {
            screen->printText(text, endsLine);
            return;
        }
        std::get<StreamOutput>(output_).printText(text, endsLine);
    }
    void printNumber(float value, bool endsLine) { printText(formatNumber(value), endsLine); }
    void endLine() { printText({}, true); }
    void beep() { editorScreen().beep(); }
    // Sends what is queued; called before the program waits for input, and at exit.
    void flush() { terminal_.flush(); }

    // Where the line editor shows the line being typed.
    EditorScreen& editorScreen() {
        return std::visit([](auto& output) -> EditorScreen& { return output; }, output_);
    }

private:
    using Output = std::variant<StreamOutput, ScreenOutput>;

    static Output outputFor(Terminal& terminal) {
        if (terminal.outputIsScreen()) return Output(std::in_place_type<ScreenOutput>, terminal);
        return Output(std::in_place_type<StreamOutput>, terminal);
    }

    Terminal& terminal_;
    Output output_;
};

}  // namespace roachlife
