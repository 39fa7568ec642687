#include "console/ScreenOutput.hpp"

#include <algorithm>
#include <cstddef>

namespace roachlife {

namespace {

bool showsAsItself(char byte) { return static_cast<unsigned char>(byte) < 127; }

}  // namespace

void ScreenOutput::printText(std::string_view text, bool endsLine) {
    const std::size_t start = printed_.size();
    printed_.append(text);
    if (endsLine) printed_.append(lineEnd);
    show(std::string_view(printed_).substr(start));
}

void ScreenOutput::moveCursor(int rows, int column) {
    terminal_.moveCursor(rows, column);
    column_ = column;
}

// Everything is written again the way it was written the first time, at today's width,
// so that the rows come out as they would have if the window had always had it.
void ScreenOutput::repaint() {
    terminal_.clearScreen();
    column_ = 0;
    lineBegun_ = false;
    show(printed_);
}

// The cursor's column is followed; a row that a piece fills is finished at once, so
// that the cursor stands where the cells say, and a line end after it adds no row: a
// terminal shows a full row and a line end as one row.
void ScreenOutput::show(std::string_view text) {
    for (;;) {
        const std::size_t pieceEnd = text.find(lineEnd);
        const std::string_view piece = text.substr(0, pieceEnd);
        if (!piece.empty()) {
            writeCells(piece);
            const auto columns = static_cast<std::size_t>(terminal_.screenWidth());
            column_ =
                static_cast<int>((static_cast<std::size_t>(column_) + piece.size()) % columns);
            lineBegun_ = true;
            if (column_ == 0) terminal_.finishFullRow();
        }
        if (pieceEnd == std::string_view::npos) return;
        if (column_ != 0 || !lineBegun_) terminal_.write(lineEnd);
        column_ = 0;
        lineBegun_ = false;
        text.remove_prefix(pieceEnd + lineEnd.size());
    }
}

// Runs of the bytes that show as themselves go out as they are; every other byte as a '?'.
void ScreenOutput::writeCells(std::string_view text) {
    for (;;) {
        const auto run = static_cast<std::size_t>(
            std::find_if_not(text.begin(), text.end(), showsAsItself) - text.begin());
        terminal_.write(text.substr(0, run));
        if (run == text.size()) return;
        terminal_.write("?");
        text.remove_prefix(run + 1);
    }
}

}  // namespace roachlife
