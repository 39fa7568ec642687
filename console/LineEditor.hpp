#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "console/Console.hpp"
#include "console/Key.hpp"

namespace roachlife {

// Edits one typed line in place on the screen. The line is shown from the cursor on,
// wrapping at the window's width like any output; after every key the screen shows
// the line as it stands and the cursor stands at the cell of `position`. A resize or a
// continue has the whole screen painted again, the line after it; Return leaves the
// finished line with the screen, to be painted again with the rest.
class LineEditor {
public:
    // The prompt is already on the screen at the start of a row, the cursor right after
    // it; its length says where the line starts, whatever the width.
    LineEditor(Console& console, std::string_view prompt);

    // Acts on one key; true when the line is finished.
    bool handle(Key key);

    const std::string& line() const { return line_; }
    std::size_t position() const { return position_; }

private:
    struct Cell {
        long row;  // from the row where the line starts
        int column;
    };

    Cell cellOf(std::size_t index) const;
    void insert(std::size_t count, char byte);
    void erase(std::size_t index);
    void moveTo(std::size_t index);
    void showFrom(std::size_t index);
    void follow(std::size_t newPosition);
    void repaint();

    Console& console_;
    std::string line_;
    std::size_t position_ = 0;
    int width_ = 1;  // the screen's, as the key being handled found it
    // Where the line's first cell is, counted from the start of the prompt's row, at
    // any width.
    const long startOffset_;
    std::size_t cursor_ = 0;  // the index whose cell the screen's cursor stands on
    std::size_t shown_ = 0;   // how many bytes of the line the screen shows
};

}  // namespace roachlife
