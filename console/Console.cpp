#include "console/Console.hpp"

namespace roachlife {

void Console::setUp() {
    setUp_ = true;
    mode_ = terminal_.outputIsScreen() ? ScreenMode::console : ScreenMode::stream;
}

void Console::clearScreen() {
    if (mode() == ScreenMode::stream) return;
    terminal_.clearScreen();
    column_ = 0;
    lineBegun_ = false;
    printed_.clear();
}

void Console::beep() {
    flush();
    terminal_.beep();
}

void Console::write(std::string_view text) {
    if (mode() == ScreenMode::stream) {
        terminal_.write(text);
        return;
    }
    showOnScreen(text);
}

void Console::moveCursor(int rows, int column) {
    if (mode() == ScreenMode::stream) return;
    terminal_.moveCursor(rows, column);
    column_ = column;
}

void Console::eraseBelow() {
    if (mode() == ScreenMode::stream) return;
    terminal_.eraseBelow();
}

// Everything is written again the way it was written the first time, at today's width,
// so that the rows come out as they would have if the window had always had it.
void Console::repaint() {
    if (mode() == ScreenMode::stream) return;
    terminal_.clearScreen();
    column_ = 0;
    lineBegun_ = false;
    showOnScreen(printed_);
}

void Console::keep(std::string_view shown) {
    if (mode() == ScreenMode::console) printed_.append(shown);
}

void Console::printOnScreen(std::string_view text, bool endsLine) {
    if (mode() == ScreenMode::stream) {  // just settled
        printText(text, endsLine);
        return;
    }
    printed_.append(text);
    showOnScreen(text);
    if (!endsLine) return;
    printed_.append(lineEnd);
    endScreenLine();
}

void Console::showOnScreen(std::string_view text) {
    for (;;) {
        const std::size_t pieceEnd = text.find(lineEnd);
        const std::string_view piece = text.substr(0, pieceEnd);
        if (!piece.empty()) {
            terminal_.write(piece);
            const int w = width();
            column_ = static_cast<int>((static_cast<std::size_t>(column_) + piece.size()) %
                                       static_cast<std::size_t>(w));
            lineBegun_ = true;
            if (column_ == 0) terminal_.finishFullRow();
        }
        if (pieceEnd == std::string_view::npos) return;
        endScreenLine();
        text.remove_prefix(pieceEnd + lineEnd.size());
    }
}

// A line that filled its last row has the cursor on the next row already: a terminal
// shows a full row and a line end as one row.
void Console::endScreenLine() {
    if (column_ != 0 || !lineBegun_) terminal_.write(lineEnd);
    column_ = 0;
    lineBegun_ = false;
}

}  // namespace roachlife
