#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "console/EditorScreen.hpp"

namespace roachlife::fakes {

// A window of cells that keeps the promises an EditorScreen makes, so that tests can
// read what a player would see and where the cursor stands. What the program prints
// (print, endLine) is kept for a repaint, as the console keeps it.
class ScreenModel : public EditorScreen {
public:
    ScreenModel(int columns, int rows)
        : columns_(columns), cells_(static_cast<std::size_t>(rows), blankRow()) {}

    int row = 0;
    int col = 0;
    int beeps = 0;

    // The row's text without its trailing blanks.
    std::string text(int r) const {
        std::string line = cells_.at(static_cast<std::size_t>(r));
        return line.substr(0, line.find_last_not_of(' ') + 1);
    }
    // A new width, taken as a terminal that does not reflow takes it: every row cut or
    // padded where it stands, the cursor kept in the window.
    void resize(int columns) {
        columns_ = columns;
        for (std::string& line : cells_) line.resize(static_cast<std::size_t>(columns), ' ');
        col = std::min(col, columns_ - 1);
    }
    void print(std::string_view text) {
        printed_.append(text);
        write(text);
    }
    void endLine() {
        printed_.push_back('\n');
        lineEnd();
    }

    int width() override { return columns_; }
    void write(std::string_view text) override {
        for (const char c : text) {
            lineBegun_ = true;
            cells_[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)] = c;
            if (++col == columns_) {
                col = 0;
                nextRow();
            }
        }
    }
    void moveCursor(int rows, int column) override {
        row = std::clamp(row + rows, 0, static_cast<int>(cells_.size()) - 1);
        col = column;
    }
    void eraseBelow() override {
        auto& line = cells_[static_cast<std::size_t>(row)];
        std::fill(line.begin() + col, line.end(), ' ');
        for (auto r = static_cast<std::size_t>(row) + 1; r < cells_.size(); ++r)
            cells_[r] = blankRow();
    }
    void beep() override { ++beeps; }
    void repaint() override {
        std::fill(cells_.begin(), cells_.end(), blankRow());
        row = 0;
        col = 0;
        lineBegun_ = false;
        for (const char c : printed_) {
            if (c == '\n') {
                lineEnd();
            } else {
                write(std::string_view(&c, 1));
            }
        }
    }
    void keep(std::string_view shown) override { printed_.append(shown); }

private:
    // A line that filled its last row and its line end are one row.
    void lineEnd() {
        if (col != 0 || !lineBegun_) nextRow();
        col = 0;
        lineBegun_ = false;
    }
    std::string blankRow() const { return std::string(static_cast<std::size_t>(columns_), ' '); }
    void nextRow() {
        if (row + 1 < static_cast<int>(cells_.size())) {
            ++row;
            return;
        }
        cells_.erase(cells_.begin());
        cells_.push_back(blankRow());
    }

    int columns_;
    std::vector<std::string> cells_;
    std::string printed_;  // line ends as '\n'
    bool lineBegun_ = false;
};

}  // namespace roachlife::fakes
