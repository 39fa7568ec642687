#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "console/AnswerReader.hpp"
#include "console/Console.hpp"
#include "tests/support/CellTerminal.hpp"
#include "tests/support/FakeTerminal.hpp"
#include "tests/support/Texts.hpp"

namespace roachlife {
namespace {

using fakes::CellTerminal;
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
    console.printText(texts::goodMorning, true);
    EXPECT_EQ(terminal.output, "");
    console.flush();
    EXPECT_EQ(terminal.output, texts::stream({texts::goodMorning}));
}

TEST(Console, BeepSendsWhatWasWrittenFirst) {
    FakeTerminal terminal;
    Console console(terminal);
    console.printText(texts::answerPrompt, false);
    console.beep();
    EXPECT_EQ(terminal.output, texts::answerPrompt);
    EXPECT_EQ(terminal.beeps, 1);
}

struct Print {
    std::string_view text;
    bool endsLine;
};

// On a screen each line starts a row and wraps at the width; a line that fills its row
// exactly and its line end are one row, as every terminal shows a line of its width.
TEST(Console, OnAScreenTheRowsAreTheLinesWrappedAtTheWidth) {
    struct Case {
        const char* name;
        int width;
        std::vector<Print> prints;
        std::vector<std::string> rows;
        int row;  // the cursor's
        int col;
    };
    // clang-format off
    const Case cases[] = {
        {"a number between texts", 80,
         {{"THERE ARE NOW", false}, {" 65536", false}, {" ROACHES IN THE KITCHEN.", true}},
         {"THERE ARE NOW 65536 ROACHES IN THE KITCHEN."}, 1, 0},
        {"texts without a line end join", 10, {{"AB", false}, {"", false}, {"CD", false}},
         {"ABCD"}, 0, 4},
        {"a full row, then a line end", 30,
         {{"YOU HAVE MADE", false}, {" 0", false}, {" TRIPS FOR FOOD", true}, {"", true},
          {"YOU ARE NOW INSIDE WALL", true}},
         {"YOU HAVE MADE 0 TRIPS FOR FOOD", "", "YOU ARE NOW INSIDE WALL"}, 3, 0},
        {"a full row, then more of the line", 10, {{"0123456789", false}, {"AB", true}},
         {"0123456789", "AB"}, 2, 0},
        {"a piece that ends a second row", 10, {{"01234", false}, {"56789ABCDEFGHIJ", true}, {"X", false}},
         {"0123456789", "ABCDEFGHIJ", "X"}, 2, 1},
        {"a full row with the cursor on", 10, {{"0123456789", false}}, {"0123456789"}, 1, 0},
        {"lines joined in one text", 10, {{"0123456789\r\n\r\nAB\r\nCD", false}},
         {"0123456789", "", "AB", "CD"}, 3, 2},
        {"a width of one", 1, {{"AB", true}, {"", true}, {"C", true}}, {"A", "B", "", "C"}, 4, 0},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CellTerminal terminal(c.width);
        Console console(terminal);
        for (const Print& print : c.prints) console.printText(print.text, print.endsLine);
        console.flush();
        EXPECT_EQ(terminal.rows(), c.rows);
        EXPECT_EQ(terminal.row, c.row);
        EXPECT_EQ(terminal.col, c.col);
    }
}

// A platform that reads no usable width gives a window of one column: the console wraps
// every cell and the line editor moves by one row, as at a width of 1.
TEST(Console, AWidthBelowOneIsAWidthOfOne) {
    struct Reporting : CellTerminal {
        explicit Reporting(int columns) : CellTerminal(1), reported(columns) {}
        int readScreenWidth() override { return reported; }
        int reported;
    };
    for (const int reported : {1, 0, -3}) {
        SCOPED_TRACE(reported);
        Reporting terminal(reported);
        terminal.consoleInput = true;
        terminal.type("ABC");
        terminal.keys.insert(terminal.keys.end(), {keyLeft, keyUp, keyDelete, keyEnter});
        Console console(terminal);
        AnswerReader answers(terminal, console);
        console.printText("NOW", true);
        EXPECT_EQ(answers.askAnswer(), "AC");
        console.printText("X", false);
        console.flush();
        EXPECT_EQ(terminal.rows(),
                  (std::vector<std::string>{"N", "O", "W", "?", "", "A", "C", "X"}));
        EXPECT_EQ(terminal.row, 8);
        EXPECT_EQ(terminal.col, 0);
    }
}

// A text that joins lines shows as its lines printed one by one would, also where a
// piece fills a row or is empty, and leaves the cursor in the same cell: a row's worth
// of text printed after it lands alike.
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
        SCOPED_TRACE(c.joined);
        CellTerminal joinedTerminal(10);
        CellTerminal linesTerminal(10);
        Console joined(joinedTerminal);
        Console lines(linesTerminal);
        joined.printText("123", false);
        lines.printText("123", false);
        joined.printText(c.joined, c.endsLine);
        for (std::size_t i = 0; i < c.lines.size(); ++i)
            lines.printText(c.lines[i], i + 1 < c.lines.size());
        for (Console* console : {&joined, &lines}) {
            console->printText("ABCDEFGHIJ", false);
            console->flush();
        }
        EXPECT_EQ(joinedTerminal.rows(), linesTerminal.rows());
        EXPECT_EQ(joinedTerminal.row, linesTerminal.row);
        EXPECT_EQ(joinedTerminal.col, linesTerminal.col);
    }
}

// The column the line editor moves the cursor to is where the console counts on from:
// a text from there to the row's end fills the row, and the cursor goes on below.
TEST(Console, AfterAMoveATextThatFillsTheRowFinishesIt) {
    CellTerminal terminal(10);
    Console console(terminal);
    console.printText("0123456789XY", true);
    console.moveCursor(-1, 3);
    console.write("3456789");
    console.flush();
    EXPECT_EQ(terminal.rows(), (std::vector<std::string>{"0123456789", "XY 3456789"}));
    EXPECT_EQ(terminal.row, 2);
    EXPECT_EQ(terminal.col, 0);
}

// A repaint writes again what was printed since the last clear, at the width the window
// has now, so that it shows what the first paint would have shown at that width. The
// first day's lines exactly fill a row at some of these widths.
TEST(Console, ARepaintShowsWhatAFirstPaintAtTheNewWidthShows) {
    std::vector<std::string> day = texts::morningLines(2, 10, 0, texts::firstPlace);
    day.insert(day.end(), {std::string(texts::nothingHere), std::string(texts::crawlOn),
                           std::string(texts::pause)});
    for (const int width : {20, 23, 24, 28, 30, 39, 43, 80, 1}) {
        SCOPED_TRACE(width);
        const fakes::ExpectedScreen expected =
            fakes::expectedScreen(day, std::string(texts::answerPrompt), 2, width);
        CellTerminal firstPaint(width);
        CellTerminal repainted(80);
        for (CellTerminal* terminal : {&firstPaint, &repainted}) {
            Console console(*terminal);
            console.printText("YESTERDAY", true);
            console.clearScreen();
            for (const std::string& line : day) console.printText(line, true);
            console.printText(texts::answerPrompt, false);
            if (terminal == &repainted) {
                terminal->resize(width);
                terminal->scramble();
                console.repaint();
            }
            console.flush();
            EXPECT_EQ(terminal->rows(), expected.rows);
            EXPECT_EQ(terminal->row, expected.row);
            EXPECT_EQ(terminal->col, expected.col);
        }
    }
}

// A clear, and so every repaint, starts a line in the top-left cell whatever stood before
// it, also a text that filled its row: a line end printed first is an empty row there.
TEST(Console, AfterAClearOrARepaintALineEndFirstIsAnEmptyRow) {
    CellTerminal terminal(4);
    Console console(terminal);
    console.printText("WXYZ", false);
    console.clearScreen();
    console.printText("", true);
    console.printText("ABCD", false);  // fills its row too, before the repaint
    for (const bool repainted : {false, true}) {
        SCOPED_TRACE(repainted ? "repainted" : "first paint");
        if (repainted) {
            terminal.scramble();
            console.repaint();
        }
        console.flush();
        EXPECT_EQ(terminal.rows(), (std::vector<std::string>{"", "ABCD"}));
        EXPECT_EQ(terminal.row, 2);
        EXPECT_EQ(terminal.col, 0);
    }
}

// What the line editor draws is not kept for a repaint, only the line it hands over
// when it is finished.
TEST(Console, ARepaintShowsTheFinishedLineNotTheDrawing) {
    CellTerminal terminal(10);
    Console console(terminal);
    console.printText("YOU SEE", false);
    console.printNumber(12, true);
    console.printText(texts::answerPrompt, false);
    console.write("TYPED");
    console.moveCursor(0, 3);
    console.eraseBelow();
    console.write("Y");
    console.keep("Y");
    console.endLine();
    console.printText(texts::answerPrompt, false);
    terminal.resize(5);
    console.repaint();
    console.printText("ABC", false);  // the cursor stands after the prompt
    console.flush();
    EXPECT_EQ(terminal.rows(), (std::vector<std::string>{"YOU S", "EE 12", "? Y", "? ABC"}));
    EXPECT_EQ(terminal.row, 4);
    EXPECT_EQ(terminal.col, 0);
}

}  // namespace
}  // namespace roachlife
