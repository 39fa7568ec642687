#pragma once

#include <string_view>

namespace roachlife {

// The screen as the line editor needs it: a window of cells `width` columns wide with
// a cursor. A write leaves the cursor on the cell after its last byte, which is column
// 0 of the next row when the text filled its row.
class EditorScreen {
public:
    virtual ~EditorScreen() = default;

    virtual int width() = 0;
    virtual void write(std::string_view text) = 0;
    // By a number of rows (negative: up), to a column counted from 0.
    virtual void moveCursor(int rows, int column) = 0;
    // Blanks from the cursor to the end of the window.
    virtual void eraseBelow() = 0;
    virtual void beep() = 0;

    // Blanks the window and shows again, from its top-left cell and wrapped at the
    // current width, what was printed since the screen was last cleared: the lines
    // before the one being edited and, last, its prompt; the cursor stands right after
    // the prompt. Nothing the terminal did to its rows meanwhile (reflowed them, cut
    // them, scrolled them, let a shell write over them) shows through afterwards.
    virtual void repaint() = 0;
    // The edited line is finished and the screen shows it, as the given text, after its
    // prompt: from now on a repaint shows it there too.
    virtual void keep(std::string_view shown) = 0;
};

}  // namespace roachlife
