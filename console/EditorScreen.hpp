#pragma once

#include <string_view>

#include "console/Terminal.hpp"

namespace roachlife {

// Ends every line, on a screen and on a stream alike.
inline constexpr std::string_view lineEnd = "\r\n";

// An output as the line editor uses it: a window of cells `width` columns wide with a
// cursor. A write leaves the cursor on the cell after its last byte, which is column 0
// of the next row when the text filled its row. Both outputs are one: a screen shows
// the line in place while it is edited, a stream only once it is finished.
class EditorScreen {
public:
    explicit EditorScreen(Terminal& terminal) : terminal_(terminal) {}
    virtual ~EditorScreen() = default;

    int width() { return terminal_.screenWidth(); }
    // What was written goes out first, so that the tone follows it.
    void beep() {
        terminal_.flush();
        terminal_.beep();
    }

    virtual void write(std::string_view text) = 0;
    // By a number of rows (negative: up), to a column counted from 0.
    virtual void moveCursor(int rows, int column) = 0;
    // Blanks from the cursor to the end of the window.
    virtual void eraseBelow() = 0;

    // Blanks the window and shows again, from its top-left cell and wrapped at the
    // current width, what was printed since the screen was last cleared: the lines
    // before the one being edited and, last, its prompt; the cursor stands right after
    // the prompt. Nothing the terminal did to its rows meanwhile (reflowed them, cut
    // them, scrolled them, let a shell write over them) shows through afterwards.
    virtual void repaint() = 0;
    // The edited line is finished, as typed, and stands after its prompt: from now on
    // a repaint shows it there too.
    virtual void keep(std::string_view line) = 0;

protected:
    Terminal& terminal_;
};

}  // namespace roachlife
