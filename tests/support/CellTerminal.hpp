#pragma once

#include <algorithm>
#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/FakeTerminal.hpp"

namespace roachlife::fakes {

// A terminal whose standard output is a window of cells, as a player sees it: what the
// console writes and its screen operations land in the cells as on a terminal that
// reads ECMA-48, so that a test reads what shows and where the cursor stands, not the
// bytes that drew it. A write that fills a row holds the cursor on the row's last cell
// until more text comes or CR takes it back, as such terminals do. Rows open below as
// the cursor reaches them, so nothing ever scrolls out of sight.
class CellTerminal : public FakeTerminal {
public:
    static constexpr char junk = '#';

    explicit CellTerminal(int columns) {
        screen = true;
        width = columns;
        cells_.push_back(blankRow());
    }

    int row = 0;  // the cursor's, from 0
    int col = 0;
    // Moves that would have left the window (above its top, past its right edge): a
    // terminal stops the cursor at the edge, and the screen is then not what the
    // console thinks it is.
    int strayMoves = 0;

    // The rows from the top, each without its trailing blanks, up to the last that is
    // not empty.
    std::vector<std::string> rows() const {
        std::vector<std::string> shown;
        for (const std::string& cells : cells_)
            shown.push_back(cells.substr(0, cells.find_last_not_of(' ') + 1));
        while (!shown.empty() && shown.back().empty()) shown.pop_back();
        return shown;
    }

    // A new width, taken as a terminal that does not reflow takes it: every row cut or
    // padded where it stands, the cursor kept in the window.
    void resize(int columns) {
        flush();
        width = columns;
        for (std::string& cells : cells_) cells.resize(static_cast<std::size_t>(columns), ' ');
        col = std::min(col, columns - 1);
        wrapPending_ = false;
    }
    // What a shell, or a terminal's own idea of a resize, may leave: junk in every cell
    // and the cursor anywhere.
    void scramble() {
        flush();
        for (std::string& cells : cells_) cells.assign(cells.size(), junk);
        row = static_cast<int>(cells_.size()) - 1;
        col = width - 1;
        wrapPending_ = false;
    }

    // The widths the window takes, one at each keyResized among the keys, as it is read.
    std::deque<int> resizes;
    Key readKey() override {
        const Key key = FakeTerminal::readKey();
        if (key == keyResized && !resizes.empty()) {
            resize(resizes.front());
            resizes.pop_front();
        }
        return key;
    }

    void clearScreen() override {
        flush();
        cells_.assign(1, blankRow());
        row = 0;
        col = 0;
        wrapPending_ = false;
    }
    void moveCursor(int rows, int column) override {
        flush();
        if (row + rows < 0 || column < 0 || column >= width) ++strayMoves;
        row = std::max(0, row + rows);
        col = std::clamp(column, 0, width - 1);
        wrapPending_ = false;
        reach(row);
    }
    void finishFullRow() override { write("\r\n"); }
    void eraseBelow() override {
        flush();
        std::string& cells = cells_[static_cast<std::size_t>(row)];
        std::fill(cells.begin() + col, cells.end(), ' ');
        cells_.resize(static_cast<std::size_t>(row) + 1);
    }
    void send(std::string_view bytes) override {
        for (const char c : bytes) {
            if (c == '\r') {
                col = 0;
                wrapPending_ = false;
            } else if (c == '\n') {
                reach(++row);
                wrapPending_ = false;
            } else {
                put(c);
            }
        }
    }

private:
    std::string blankRow() const { return std::string(static_cast<std::size_t>(width), ' '); }
    void reach(int r) {
        while (cells_.size() <= static_cast<std::size_t>(r)) cells_.push_back(blankRow());
    }
    void put(char c) {
        if (wrapPending_) {
            col = 0;
            reach(++row);
            wrapPending_ = false;
        }
        cells_[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)] = c;
        if (col + 1 < width) {
            ++col;
        } else {
            wrapPending_ = true;
        }
    }

    std::vector<std::string> cells_;
    bool wrapPending_ = false;  // the cursor on a full row's last cell
};

// What a window `width` columns wide should show: its rows as CellTerminal::rows()
// gives them, and the cursor's cell.
struct ExpectedScreen {
    std::vector<std::string> rows;
    int row;
    int col;
};

// The lines `finished`, then `open`, the line the cursor is still on, printed one after
// the other from the top-left cell, with the cursor on index `at` of `open`. Each line
// starts a row and fills as many as it needs, at least one; a finished line that fills
// its last row exactly ends there, as a terminal shows a full row and a line end as one
// row. Every byte takes one cell, and one from 127 up shows there as '?'.
inline ExpectedScreen expectedScreen(const std::vector<std::string>& finished,
                                     std::string_view open, std::size_t at, int width) {
    const auto columns = static_cast<std::size_t>(width);
    ExpectedScreen expected{{}, 0, static_cast<int>(at % columns)};
    const auto addRows = [&](std::string_view line) {
        for (std::size_t start = 0; start < std::max<std::size_t>(line.size(), 1);
             start += columns) {
            std::string cells(line.substr(start, columns));
            for (char& c : cells) c = static_cast<unsigned char>(c) < 127 ? c : '?';
            expected.rows.push_back(cells.substr(0, cells.find_last_not_of(' ') + 1));
        }
    };
    for (const std::string& line : finished) addRows(line);
    expected.row = static_cast<int>(expected.rows.size() + at / columns);
    addRows(open);
    while (!expected.rows.empty() && expected.rows.back().empty()) expected.rows.pop_back();
    return expected;
}

}  // namespace roachlife::fakes
