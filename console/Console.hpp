#pragma once

#include <string>
#include <string_view>

#include "console/EditorScreen.hpp"
#include "console/NumberFormat.hpp"
#include "console/Terminal.hpp"

namespace roachlife {

enum class ScreenMode { console, stream };

// The system's only way to show anything. On a screen it keeps track of the cursor's
// column (it is the only writer), so that the line editor can redraw a line that
// wraps, and it keeps what it printed since the last clear, so that the screen can be
// painted again from its own state when the window changes; on a stream it passes the
// bytes on and ignores what needs a screen.
class Console final : public EditorScreen {
public:
    // Ends every line, on a screen and on a stream alike. A text may hold line ends of
    // its own, where it joins fixed lines; on a screen each piece between them is shown
    // as a text of its own.
    static constexpr std::string_view lineEnd = "\r\n";

    explicit Console(Terminal& terminal) : terminal_(terminal) {}

    ScreenMode mode() {
        if (!setUp_) setUp();
        return mode_;
    }

    void clearScreen();
    // A stream takes the bytes as they are, here, where they can be inlined: a scripted
    // game is nothing but these calls. All that a screen needs is in printOnScreen.
    void printText(std::string_view text, bool endsLine) {
        if (mode_ != ScreenMode::stream) {  // a screen, or not settled yet
            printOnScreen(text, endsLine);
            return;
        }
        terminal_.write(text);
        if (endsLine) terminal_.write(lineEnd);
    }
    void printNumber(float value, bool endsLine) { printText(formatNumber(value), endsLine); }
    void endLine() { printText({}, true); }
    void beep() override;
    // Sends what is queued; called before the program waits for input, and at exit.
    void flush() { terminal_.flush(); }

    // The screen as the line editor uses it; only meaningful in console mode. What the
    // editor writes is not kept: it hands over its finished line with keep().
    int width() override { return terminal_.screenWidth(); }
    void write(std::string_view text) override;
    void moveCursor(int rows, int column) override;
    void eraseBelow() override;
    void repaint() override;
    void keep(std::string_view shown) override;

private:
    void setUp();
    // printText on a screen: the text is kept for a repaint, then shown.
    void printOnScreen(std::string_view text, bool endsLine);
    // Shows a text that may hold line ends: the cursor's column is followed, and a row
    // that a piece of the text fills is finished.
    void showOnScreen(std::string_view text);
    void endScreenLine();

    Terminal& terminal_;
    bool setUp_ = false;
    // Until it is settled, console: printText then takes the way that settles it.
    ScreenMode mode_ = ScreenMode::console;
    int column_ = 0;  // the cursor's column from 0, on a screen
    // Something was shown since the cursor's line began: at column 0 the cursor then
    // stands on the row after one that the line filled.
    bool lineBegun_ = false;
    // On a screen: every text and line end printed since the last clear, the lines
    // finished at its asks among them as the editor showed them.
    std::string printed_;
};

}  // namespace roachlife
