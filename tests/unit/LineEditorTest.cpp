#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ScreenModel.hpp"
#include "console/LineEditor.hpp"

namespace roachlife {
namespace {

using fakes::ScreenModel;

constexpr std::string_view prompt = "? ";

struct Session {
    explicit Session(int width) : screen(width, 12) {
        screen.write(prompt);
        editor.emplace(screen, std::string(prompt));
    }

    // Feeds keys; true if one of them finished the line.
    bool press(const std::vector<Key>& keys) {
        return std::any_of(keys.begin(), keys.end(),
                           [this](Key key) { return editor->handle(key); });
    }
    bool type(std::string_view text) {
        std::vector<Key> keys;
        for (const char c : text) keys.push_back(static_cast<unsigned char>(c));
        return press(keys);
    }

    // The screen must show the prompt and the line (bytes from 127 up as '?'), wrapped
    // at the width, with the cursor on the cell of cursorIndex, and nothing after it.
    void expectShown(std::size_t cursorIndex) {
        std::string shown(prompt);
        for (const char c : editor->line()) shown += static_cast<unsigned char>(c) < 127 ? c : '?';
        const auto w = static_cast<std::size_t>(screen.width());
        for (std::size_t r = 0; r < 12; ++r) {
            const std::string expected = r * w < shown.size() ? shown.substr(r * w, w) : "";
            EXPECT_EQ(screen.text(static_cast<int>(r)),
                      expected.substr(0, expected.find_last_not_of(' ') + 1))
                << "row " << r;
        }
        const std::size_t cell = prompt.size() + cursorIndex;
        EXPECT_EQ(screen.row, static_cast<int>(cell / w));
        EXPECT_EQ(screen.col, static_cast<int>(cell % w));
    }

    ScreenModel screen;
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
        EXPECT_EQ(session.screen.beeps, 0);
    }
}

TEST(LineEditor, DeleteAtTheEndBeepsAndChangesNothing) {
    Session session(80);
    session.type("AB");
    session.press({keyDelete});
    EXPECT_EQ(session.screen.beeps, 1);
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

// The line's place is kept as an offset from the prompt's row start, not as a column of
// one width, so that a narrow window in between does not lose it. (The model does not
// reflow its rows as a terminal would, so only the cursor's column is checked.)
TEST(LineEditor, AResizeAndBackKeepsTheLineAfterThePrompt) {
    Session session(80);
    session.type("AB");
    for (const int width : {2, 80}) {
        session.screen.resize(width);
        session.press({keyResized});
    }
    session.press({keyHome});
    EXPECT_EQ(session.screen.col, 2);  // right after "? ", where the line starts
    session.press({'X'});
    EXPECT_EQ(session.editor->line(), "XAB");
    EXPECT_EQ(session.screen.col, 3);
}

TEST(LineEditor, AfterAStopTheLineIsDrawnAfreshOnTheCurrentRow) {
    Session session(80);
    session.type("ABC");
    session.press({keyLeft});
    session.screen.write("  [1]+ Stopped");  // the shell writes, then the game goes on
    session.screen.moveCursor(1, 0);
    session.press({keyResumed});
    EXPECT_EQ(session.screen.text(1), "? ABC");
    EXPECT_EQ(session.screen.row, 1);
    EXPECT_EQ(session.screen.col, 4);
    EXPECT_EQ(session.editor->position(), 2U);
}

}  // namespace
}  // namespace roachlife
