#pragma once

#include <string>

#include "console/Terminal.hpp"

namespace roachlife {

// The screen operations of a terminal that reads ECMA-48 control sequences: every Unix
// terminal, and xterm.js in the web page. The sequences sent (the fewer, the more
// terminals agree):
//   ESC [ H  ESC [ 2 J   cursor to the top-left cell, blank the window
//   ESC [ n A / n B      cursor up / down n rows
//   ESC [ n C            cursor right n columns (after CR, which goes to column 1)
//   ESC [ J              blank from the cursor to the end of the window
// A platform adds BEL for the beep and nothing else: no colours, no other screen, and
// no queries, since a terminal that does not answer would hang the game.
class AnsiTerminal : public Terminal {
public:
    void clearScreen() final { write("\x1b[H\x1b[2J"); }

    void moveCursor(int rows, int column) final {
        if (rows < 0) write("\x1b[" + std::to_string(-rows) + "A");
        if (rows > 0) write("\x1b[" + std::to_string(rows) + "B");
        write("\r");
        if (column > 0) write("\x1b[" + std::to_string(column) + "C");
    }

    // Terminals hold the cursor on a full row's last cell until more text comes.
    void finishFullRow() final { write("\r\n"); }

    void eraseBelow() final { write("\x1b[J"); }
};

}  // namespace roachlife
