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
}

void Console::showOnScreen(std::string_view text, bool endsLine) {
    if (mode() == ScreenMode::stream) {  // just settled
        printText(text, endsLine);
        return;
    }
    for (;;) {
        const std::size_t pieceEnd = text.find(lineEnd);
        const std::string_view piece = text.substr(0, pieceEnd);
        if (!piece.empty()) {
            terminal_.write(piece);
            const int w = width();
            column_ = static_cast<int>((static_cast<std::size_t>(column_) + piece.size()) %
                                       static_cast<std::size_t>(w));
            if (column_ == 0) terminal_.finishFullRow();
        }
        if (pieceEnd == std::string_view::npos) break;
        terminal_.write(lineEnd);
        column_ = 0;
        text.remove_prefix(pieceEnd + lineEnd.size());
    }
    if (endsLine) {
        terminal_.write(lineEnd);
        column_ = 0;
    }
}

void Console::beep() {
    flush();
    terminal_.beep();
}

int Console::column() {
    if (!setUp_) setUp();
    return column_;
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

}  // namespace roachlife
