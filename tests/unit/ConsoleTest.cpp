#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "console/Console.hpp"
#include "tests/support/FakeTerminal.hpp"

namespace roachlife {
namespace {

using fakes::FakeTerminal;

TEST(Console, StreamGetsTheBytesAsTheyAreWithCrLf) {
    FakeTerminal terminal;
    Console console(terminal);
    console.clearScreen();
    console.printText("THERE ARE NOW", false);
    console.printNumber(2, false);
    console.printText(" ROACHES IN THE KITCHEN.", true);
    console.printText("", true);
    console.printText("", false);
    console.printText("A", false);
    console.printText("B", false);
    console.printNumber(65536, true);
    console.endLine();
    console.printNumber(-5, true);
    console.flush();
    EXPECT_EQ(terminal.output,
              "THERE ARE NOW 2 ROACHES IN THE KITCHEN.\r\n\r\nAB 65536\r\n\r\n-5\r\n");
}

TEST(Console, OutputWaitsForAFlush) {
    FakeTerminal terminal;
    Console console(terminal);
    console.printText("GOOD MORNING, ROACH.", true);
    EXPECT_EQ(terminal.output, "");
    console.flush();
    EXPECT_EQ(terminal.output, "GOOD MORNING, ROACH.\r\n");
}

TEST(Console, ModeIsSettledOnFirstUse) {
    FakeTerminal terminal;
    terminal.screen = true;
    Console console(terminal);
    console.clearScreen();
    terminal.screen = false;
    EXPECT_EQ(console.mode(), ScreenMode::console);
    console.clearScreen();
    console.flush();
    EXPECT_EQ(terminal.output, "[clear][clear]");
}

TEST(Console, OnAScreenAFullRowPutsTheCursorOnTheNextRow) {
    FakeTerminal terminal;
    terminal.screen = true;
    terminal.width = 10;
    Console console(terminal);
    console.printText("0123456789", false);  // exactly one row
    console.printText("01234", false);
    console.printText("56789ABCDEFGHIJ", false);  // ends exactly at a row's end again
    console.printText("XY", true);
    console.moveCursor(-1, 3);
    console.printText("3456789", false);  // from column 3 to the row's end
    console.flush();
    EXPECT_EQ(terminal.output,
              "0123456789[full]0123456789ABCDEFGHIJ[full]XY\r\n[move -1,3]3456789[full]");
}

// A terminal shows a line as long as its width and a line end as one row: after the
// row that the line fills, the line end adds nothing, and an empty line is a row.
TEST(Console, OnAScreenAFullRowAndItsLineEndAreOneRow) {
    FakeTerminal terminal;
    terminal.screen = true;
    terminal.width = 30;
    Console console(terminal);
    console.printText("YOU HAVE MADE", false);
    console.printNumber(0, false);
    console.printText(" TRIPS FOR FOOD", true);
    console.endLine();
    console.printText("YOU ARE NOW INSIDE WALL", true);
    console.flush();
    EXPECT_EQ(terminal.output,
              "YOU HAVE MADE 0 TRIPS FOR FOOD[full]\r\nYOU ARE NOW INSIDE WALL\r\n");
}

// A text that joins lines shows on a screen as its lines printed one by one would,
// also where a piece fills a row or is empty, and leaves the cursor in the same column:
// a row's worth of text printed after it finishes its row at the same byte.
TEST(Console, OnAScreenATextWithLineEndsIsItsLinesOneByOne) {
    struct Case {
        std::string_view joined;
        bool endsLine;
        std::vector<std::string_view> lines;  // all but the last end their line
    };
    const Case cases[] = {
        {"AB\r\nCD", false, {"AB", "CD"}},
        {"0123456\r\nX", false, {"0123456", "X"}},  // the first piece fills the row
        {"0123456789\r\nX", true, {"0123456789", "X", ""}},
        {"\r\nABC", false, {"", "ABC"}},
        {"ABC\r\n\r\nDEF ", false, {"ABC", "", "DEF "}},
        {"ABCDEFGHIJKLMNO\r\n", false, {"ABCDEFGHIJKLMNO", ""}},
    };
    for (const Case& c : cases) {
        FakeTerminal joinedTerminal;
        FakeTerminal linesTerminal;
        for (FakeTerminal* terminal : {&joinedTerminal, &linesTerminal}) {
            terminal->screen = true;
            terminal->width = 10;
        }
        Console joined(joinedTerminal);
        Console lines(linesTerminal);
        joined.printText("123", false);
        lines.printText("123", false);
        joined.printText(c.joined, c.endsLine);
        for (std::size_t i = 0; i < c.lines.size(); ++i)
            lines.printText(c.lines[i], i + 1 < c.lines.size());
        for (Console* console : {&joined, &lines}) console->printText("ABCDEFGHIJ", false);
        joined.flush();
        lines.flush();
        EXPECT_EQ(joinedTerminal.output, linesTerminal.output) << c.joined;
    }
}

TEST(Console, StreamIgnoresWhatNeedsAScreen) {
    FakeTerminal terminal;
    Console console(terminal);
    console.moveCursor(-1, 3);
    console.eraseBelow();
    console.printText(std::string(80, 'X'), false);
    console.flush();
    EXPECT_EQ(terminal.output, std::string(80, 'X'));
}

TEST(Console, BeepSendsWhatWasWrittenFirst) {
    FakeTerminal terminal;
    Console console(terminal);
    console.printText("? ", false);
    console.beep();
    EXPECT_EQ(terminal.output, "? ");
    EXPECT_EQ(terminal.beeps, 1);
}

// What a repaint writes is what was printed since the last clear, at today's width: the
// editor's own drawing is not kept, only the lines it finished.
TEST(Console, ARepaintWritesAgainWhatWasPrintedSinceTheLastClear) {
    FakeTerminal terminal;
    terminal.screen = true;
    terminal.width = 10;
    Console console(terminal);
    console.printText("YESTERDAY", true);
    console.clearScreen();
    console.printText("0123456789", true);
    console.printText("YOU SEE", false);
    console.printNumber(12, true);
    console.printText("? ", false);
    console.write("TYPED");
    console.moveCursor(0, 2);
    console.keep("Y");
    console.endLine();
    console.printText("? ", false);
    console.flush();
    terminal.output.clear();
    terminal.width = 5;
    console.repaint();
    console.printText("ABC", false);  // the cursor stands in column 2, after the prompt
    console.flush();
    EXPECT_EQ(terminal.output, "[clear]0123456789[full]YOU SEE 12[full]? Y\r\n? ABC[full]");
}

TEST(Console, OnAStreamNothingIsKeptOrRepainted) {
    FakeTerminal terminal;
    Console console(terminal);
    console.printText("ONE", true);
    console.keep("Y");
    console.repaint();
    console.flush();
    EXPECT_EQ(terminal.output, "ONE\r\n");
}

}  // namespace
}  // namespace roachlife
