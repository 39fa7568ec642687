#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "console/LineEditor.hpp"
#include "tests/support/CellTerminal.hpp"
#include "tests/support/Texts.hpp"

namespace roachlife {
namespace {

using fakes::CellTerminal;

constexpr std::string_view prompt = texts::answerPrompt;

// The editor on the console's own screen output, over a window of cells.
struct Session {
    // The day's lines are printed before the prompt, as the game prints them.
    explicit Session(int width, std::vector<std::string> dayLines = {})
        : terminal(width), day(std::move(dayLines)) {
        for (const std::string& line : day) screen.printText(line, true);
        screen.printText(prompt, false);
        editor.emplace(screen, prompt);
    }

    // Feeds keys; true if one of them finished the line.
    bool press(const std::vector<Key>& keys) {
        const bool finished =
            std::any_of(keys.begin(), keys.end(), [this](Key key) { return editor->handle(key); });
        terminal.flush();
        return finished;
    }
    bool type(std::string_view text) {
        std::vector<Key> keys;
        for (const char c : text) keys.push_back(static_cast<unsigned char>(c));
        return press(keys);
    }
    void resize(int width) {
        terminal.resize(width);
        press({keyResized});
    }

    // The screen must show the day's lines, then the prompt and the line, wrapped at the
    // width, with the cursor on the cell of cursorIndex, and nothing after it.
    void expectShown(std::size_t cursorIndex) {
        const fakes::ExpectedScreen expected = fakes::expectedScreen(
            day, std::string(prompt) + editor->line(), prompt.size() + cursorIndex, terminal.width);
        EXPECT_EQ(terminal.rows(), expected.rows) << "at width " << terminal.width;
        EXPECT_EQ(terminal.row, expected.row) << "at width " << terminal.width;
        EXPECT_EQ(terminal.col, expected.col) << "at width " << terminal.width;
        EXPECT_EQ(terminal.strayMoves, 0);
    }

    CellTerminal terminal;
    Console screen{terminal};
    std::vector<std::string> day;
    std::optional<LineEditor> editor;
};

struct EditCase {
    const char* name;
    int width;
    std::string typed;
    std::vector<Key> keys;  // after the typed text
    std::string line;
    std::size_t position;
};

TEST(LineEditor, KeysLeaveTheLineAndTheScreenAsTheyShould) {
    const std::string abc = "ABC";
    const std::string a25 = "ABCDEFGHIJKLMNOPQRSTUVWXY";
    // clang-format off
    const EditCase cases[] = {
        {"typing", 80, abc, {}, "ABC", 3},
        {"insert in the middle", 80, abc, {keyLeft, keyLeft, 'X'}, "AXBC", 2},
        {"backspace", 80, abc, {keyBackspace}, "AB", 2},
        {"backspace in the middle", 80, abc, {keyLeft, keyBackspace}, "AC", 1},
        {"backspace at the start", 80, abc, {keyHome, keyBackspace}, "ABC", 0},
        {"delete", 80, abc, {keyHome, keyDelete}, "BC", 0},
        {"left at the start", 80, abc, {keyHome, keyLeft}, "ABC", 0},
        {"right at the end", 80, abc, {keyRight}, "ABC", 3},
        {"home and end", 80, abc, {keyHome, keyRight, keyEnd}, "ABC", 3},
        {"esc clears", 80, abc, {keyLeft, keyEscape}, "", 0},
        {"esc then typing", 80, abc, {keyEscape, 'Y'}, "Y", 1},
        {"tab from the start", 80, "", {keyTab, 'Y'}, "        Y", 9},
        {"tab to the next stop", 80, "A", {keyTab}, "A       ", 8},
        {"tab on a stop", 80, "ABCDEFGH", {keyTab}, "ABCDEFGH        ", 16},
        {"tab in the middle", 80, abc, {keyHome, keyRight, keyTab}, "A       BC", 8},
        {"control codes ignored", 80, abc, {0, 3, 17, 19, 26, 31}, "ABC", 3},
        {"high bytes and 127 inserted", 80, "", {127, 0xe9, 0xff}, "\x7f\xe9\xff", 3},
        {"a high byte before others", 80, abc, {keyHome, 0xe9}, "\xe9" "ABC", 1},
        {"up by the width", 10, a25, {keyUp}, a25, 15},
        {"up twice", 10, a25, {keyUp, keyUp}, a25, 5},
        {"up with less than a width before", 10, a25, {keyUp, keyUp, keyUp}, a25, 5},
        {"down by the width", 10, a25, {keyHome, keyDown, keyDown}, a25, 20},
        {"down with less than a width after", 10, a25, {keyHome, keyRight, keyDown, keyDown, keyDown}, a25, 21},
        {"down to the very end", 10, a25, {keyLeft, keyUp, keyDown}, a25, 24},
        {"insert wraps across rows", 10, a25, {keyHome, 'X', 'Y'}, "XY" + a25, 2},
        {"delete pulls back across rows", 10, a25, {keyHome, keyDelete, keyDelete, keyDelete}, a25.substr(3), 0},
        {"a line that fills its row", 10, "ABCDEFGH", {}, "ABCDEFGH", 8},
        {"backspace at a row's start", 10, "ABCDEFGHI", {keyBackspace, keyBackspace}, "ABCDEFG", 7},
        {"esc on a wrapped line", 10, a25, {keyEscape}, "", 0},
        {"width of one", 1, abc, {keyLeft, keyBackspace, keyUp}, "AC", 0},
    };
    // clang-format on
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.name);
        Session session(c.width);
        EXPECT_FALSE(session.type(c.typed));
        EXPECT_FALSE(session.press(c.keys));
        EXPECT_EQ(session.editor->line(), c.line);
        EXPECT_EQ(session.editor->position(), c.position);
        session.expectShown(c.position);
        EXPECT_EQ(session.terminal.beeps, 0);
    }
}

TEST(LineEditor, DeleteAtTheEndBeepsAndChangesNothing) {
    Session session(80);
    session.type("AB");
    session.press({keyDelete});
    EXPECT_EQ(session.terminal.beeps, 1);
    EXPECT_EQ(session.editor->line(), "AB");
    session.expectShown(2);
}

TEST(LineEditor, ReturnFinishesWithTheCursorAfterTheLine) {
    Session session(10);
    session.type("ABCDEFGHIJKLMN");
    session.press({keyHome, keyRight});
    EXPECT_TRUE(session.press({keyEnter}));
    EXPECT_EQ(session.editor->line(), "ABCDEFGHIJKLMN");
    session.expectShown(14);
}

// After a resize the screen is painted again: the day's lines, re-wrapped where they no
// longer fit (one of them exactly as long as some widths), the prompt, the line, the
// cursor on its cell. The model does not reflow, so nothing left over from the old
// width can make up for a repaint that is missing or wrong.
TEST(LineEditor, EveryResizePaintsTheScreenAgainAtTheNewWidth) {
    Session session(30, {std::string(texts::goodMorning), "", std::string(texts::foodQuestion)});
    const std::string typed = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcdefgh";  // 44 bytes
    session.type(typed);
    session.press({keyLeft, keyLeft, keyLeft});
    session.expectShown(41);
    for (const int width : {20, 41, 60, 10, 46, 30, 2, 1, 23}) {
        SCOPED_TRACE(width);
        session.resize(width);
        session.expectShown(41);
    }
    // Every edit after that works on the new rows.
    session.press({keyHome, 'X', keyEnd, keyBackspace, keyUp, keyDelete});
    EXPECT_EQ(session.editor->line(), "XABCDEFGHIJKLMNOPQRSTVWXYZ0123456789abcdefg");
    session.expectShown(21);
}

// The line's start is the prompt's length, not the column where the cursor stood
// after it: a window narrower than the prompt wraps it, and that column is 0.
TEST(LineEditor, AWindowNarrowerThanThePromptStillKnowsWhereTheLineStarts) {
    for (const int width : {1, 2}) {
        SCOPED_TRACE(width);
        Session session(width);
        session.type("AB");
        session.expectShown(2);
        session.resize(80);
        session.expectShown(2);
        session.press({keyHome, 'X'});
        EXPECT_EQ(session.editor->line(), "XAB");
        session.expectShown(1);
    }
}

// A line that ends exactly at a row's end leaves the cursor on the next row's first
// cell, before a repaint and after one.
TEST(LineEditor, ALineEndingAtARowsEndKeepsTheCursorOnTheNextRow) {
    Session session(10, {"0123456789"});
    session.type("ABCDEFGHIJKLMNOPQR");  // "? " and 18 bytes: two full rows
    session.expectShown(18);
    for (const int width : {20, 5, 10}) {
        session.resize(width);
        session.expectShown(18);
    }
    session.press({keyBackspace, keyHome, keyBackspace, keyEnd, 'R', 'S'});
    session.expectShown(19);
}

// A continue, after a stop or not, paints the screen again: whatever a shell wrote
// meanwhile is gone, and the line stands after its prompt exactly once.
TEST(LineEditor, AContinuePaintsTheScreenAgain) {
    Session session(10, {std::string(texts::pause)});
    session.type(std::string(25, 'A'));
    session.press({keyLeft});
    session.terminal.send("\r\n[1]+  Stopped  roachlife\r\n$ fg\r\n");  // then the game goes on
    session.press({keyResumed});
    session.expectShown(24);
    EXPECT_EQ(session.editor->position(), 24U);
}

// The line finished at an ask is shown again by later repaints, as it was shown, and
// like any line: one that fills its last row and its line end are one row, on the first
// paint and after a repaint.
TEST(LineEditor, AFinishedLineIsPaintedAgainAfterItsPrompt) {
    CellTerminal terminal(4);
    Console screen(terminal);
    screen.printText(prompt, false);
    LineEditor first(screen, prompt);
    for (const Key key : {Key{'Y'}, Key{0xe9}, Key{keyLeft}, Key{keyEnter}}) first.handle(key);
    screen.printText("", true);
    screen.printText("NEXT", true);
    screen.printText(prompt, false);
    LineEditor second(screen, prompt);
    second.handle('N');
    const std::vector<std::string> atFour = {"? Y?", "NEXT", "? N"};
    const std::vector<std::string> atThree = {"? Y", "?", "NEX", "T", "? N"};
    for (const auto& [width, rows] : {std::pair{4, atFour}, {3, atThree}, {4, atFour}}) {
        if (width != terminal.width) {
            terminal.resize(width);
            second.handle(keyResized);
        }
        terminal.flush();
        EXPECT_EQ(terminal.rows(), rows) << "at width " << width;
        EXPECT_EQ(terminal.row, static_cast<int>(rows.size()) - 1 + (width == 3 ? 1 : 0));
        EXPECT_EQ(terminal.col, width == 3 ? 0 : 3);  // after "? N", which fills a row of 3
    }
}

}  // namespace
}  // namespace roachlife
