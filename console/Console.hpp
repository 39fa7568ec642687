#pragma once

#include <string>
#include <string_view>

#include "console/EditorScreen.hpp"
#include "console/Terminal.hpp"

namespace roachlife {

enum class ScreenMode { console, stream };

// The system's only way to show anything. On a screen it keeps track of the cursor's
// column (it is the only writer), so that the line editor can redraw a line that
// wraps, and it keeps what it printed since the last clear, so that the screen can be
// painted again from its own state when the window changes; on a stream it passes the
// bytes on and ignores what needs a screen.
class Console : public EditorScreen {
public:
    explicit Console(Terminal& terminal) : terminal_(terminal) {}

    ScreenMode mode();

    void clearScreen();
    void printText(std::string_view text, bool endsLine);
    void printNumber(float value, bool endsLine);
    void endLine();
    void beep() override;
    // Sends what is queued; called before the program waits for input, and at exit.
    void flush() { terminal_.flush(); }
    // The cursor's column from 0; only meaningful in console mode.
    int column();

    // The screen as the line editor uses it; only meaningful in console mode.
    int width() override { return terminal_.screenWidth(); }
    void write(std::string_view text) override;
    void moveCursor(int rows, int column) override;
    void eraseBelow() override;
    void repaint() override;
    void keep(std::string_view shown) override;

private:
    void setUp();
    void printOnScreen(std::string_view text, bool endsLine);
    void writeOnScreen(std::string_view text);
    void endScreenLine();

    Terminal& terminal_;
    bool setUp_ = false;
    ScreenMode mode_ = ScreenMode::stream;
    int column_ = 0;  // the cursor's column from 0, on a screen
    // On a screen: every text and line end printed since the last clear, the lines
    // finished at its asks among them as the editor showed them.
    std::string printed_;
};

}  // namespace roachlife
