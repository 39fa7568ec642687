// The line editor over arbitrary keys, on a screen that checks every cursor move.
//
// Input: one byte for the window's width (1 to 200), then keys. A byte below 0xFF is
// that byte as a key. 0xFF is an escape of this harness and the byte after it says
// which key: 0 to 10 the logical keys from Return to Tab, 11 a window resize to the
// width in the byte after that, 12 a stop and continue, anything else that byte as a
// key (so 0xFF 0xFF is the key 255).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Check.hpp"
#include "console/LineEditor.hpp"

namespace {

using roachlife::Key;
using roachlife::LineEditor;

constexpr std::string_view prompt = "? ";
constexpr std::size_t maxInput = 512;
constexpr std::uint8_t harnessEscape = 0xFF;

int widthFrom(std::uint8_t byte) { return 1 + byte % 200; }

// A window of cells that grows downwards as needed. Until the window is resized the
// editor knows exactly where everything is, so a move above the top or past the right
// edge is a fault. A resize without reflowing the rows leaves the editor's idea of the
// screen wrong until the line is drawn afresh; meanwhile moves are only kept in the window.
class CheckedScreen : public roachlife::EditorScreen {
public:
    explicit CheckedScreen(int columns) : columns_(columns) { rows_.push_back(blankRow()); }

    int row = 0;
    int col = 0;
    int beeps = 0;
    bool exact = true;  // the editor's picture of the screen is right
    int lineTop = 0;    // the row where the prompt of the line being edited starts

    int width() override { return columns_; }
    int column() override { return col; }
    void write(std::string_view text) override {
        for (const char c : text) {
            cell(row, col) = c;
            if (++col == columns_) {
                col = 0;
                ++row;
                reach(row);
            }
        }
    }
    void moveCursor(int rows, int column) override {
        FUZZ_CHECK(column >= 0 && column < columns_);
        FUZZ_CHECK(!exact || row + rows >= 0);
        row = std::max(0, row + rows);
        col = column;
        reach(row);
    }
    void eraseBelow() override {
        std::fill(rows_[static_cast<std::size_t>(row)].begin() + col,
                  rows_[static_cast<std::size_t>(row)].end(), ' ');
        rows_.resize(static_cast<std::size_t>(row) + 1);
    }
    void beep() override { ++beeps; }

    void resize(int columns) {
        if (columns == columns_) return;
        columns_ = columns;
        for (std::string& r : rows_) r.resize(static_cast<std::size_t>(columns), ' ');
        col = std::min(col, columns_ - 1);
        exact = false;
    }
    // The line is about to be drawn again from the cursor's row; what lies above is
    // the past and is dropped from the model.
    void startOver() {
        rows_.erase(rows_.begin(), rows_.begin() + row);
        row = 0;
        lineTop = 0;
        exact = true;
    }

    // The prompt and the line (bytes from 127 up as '?') wrapped at the width from
    // lineTop, blanks after them, and the cursor on the cell of cursorIndex.
    void checkShows(const std::string& line, std::size_t cursorIndex) const {
        std::string shown(prompt);
        for (const char c : line) shown += static_cast<unsigned char>(c) < 127 ? c : '?';
        const auto w = static_cast<std::size_t>(columns_);
        for (auto r = static_cast<std::size_t>(lineTop); r < rows_.size(); ++r) {
            const std::size_t offset = (r - static_cast<std::size_t>(lineTop)) * w;
            std::string expected = offset < shown.size() ? shown.substr(offset, w) : "";
            expected.resize(w, ' ');
            FUZZ_CHECK(rows_[r] == expected);
        }
        const std::size_t cellIndex = prompt.size() + cursorIndex;
        FUZZ_CHECK(row == lineTop + static_cast<int>(cellIndex / w));
        FUZZ_CHECK(col == static_cast<int>(cellIndex % w));
    }

private:
    std::string blankRow() const { return std::string(static_cast<std::size_t>(columns_), ' '); }
    void reach(int r) {
        while (rows_.size() <= static_cast<std::size_t>(r)) rows_.push_back(blankRow());
    }
    char& cell(int r, int c) {
        return rows_[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
    }

    int columns_;
    std::vector<std::string> rows_;
};

// The line and position each key should leave, straight from the table of keys, to
// hold the editor to.
struct ExpectedLine {
    std::string line;
    std::size_t position = 0;

    void apply(Key key, std::size_t width) {
        switch (key) {
            case roachlife::keyBackspace:
                if (position > 0) line.erase(--position, 1);
                break;
            case roachlife::keyDelete:
                if (position < line.size()) line.erase(position, 1);
                break;
            case roachlife::keyLeft: position -= position > 0 ? 1 : 0; break;
            case roachlife::keyRight: position += position < line.size() ? 1 : 0; break;
            case roachlife::keyHome: position = 0; break;
            case roachlife::keyEnd: position = line.size(); break;
            case roachlife::keyUp: position -= position >= width ? width : 0; break;
            case roachlife::keyDown: position += position + width <= line.size() ? width : 0; break;
            case roachlife::keyEscape:
                line.clear();
                position = 0;
                break;
            case roachlife::keyTab: insert(std::string(8 - position % 8, ' ')); break;
            default:
                if (key >= 32 && key <= 255) insert(std::string(1, static_cast<char>(key)));
        }
    }

private:
    void insert(const std::string& text) {
        line.insert(position, text);
        position += text.size();
    }
};

struct Step {
    Key key;
    std::optional<int> newWidth;  // for a resize
};

// The next key of the input from index i on; i moves past it.
Step nextStep(const std::uint8_t* data, std::size_t size, std::size_t& i) {
    const std::uint8_t byte = data[i++];
    if (byte != harnessEscape || i == size) return {byte, std::nullopt};
    const std::uint8_t which = data[i++];
    if (which <= 10) return {roachlife::keyEnter + which, std::nullopt};
    if (which == 11) {
        const int width = i < size ? widthFrom(data[i++]) : 1;
        return {roachlife::keyResized, width};
    }
    if (which == 12) return {roachlife::keyResumed, std::nullopt};
    return {which, std::nullopt};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1 || size > maxInput) return 0;
    CheckedScreen screen(widthFrom(data[0]));
    screen.write(prompt);
    LineEditor editor(screen, std::string(prompt));
    ExpectedLine expected;
    std::size_t i = 1;
    while (i < size) {
        const Step step = nextStep(data, size, i);
        if (step.newWidth) screen.resize(*step.newWidth);
        if (step.key == roachlife::keyResumed) screen.startOver();

        const bool deleteAtEnd = step.key == roachlife::keyDelete &&
                                 editor.position() == editor.line().size();
        const int beepsBefore = screen.beeps;
        const bool finished = editor.handle(step.key);
        expected.apply(step.key, static_cast<std::size_t>(screen.width()));

        FUZZ_CHECK(editor.line() == expected.line);
        FUZZ_CHECK(editor.position() == expected.position);
        FUZZ_CHECK(screen.beeps - beepsBefore == (deleteAtEnd ? 1 : 0));
        for (const char c : editor.line()) FUZZ_CHECK(static_cast<unsigned char>(c) >= 32);
        if (finished) {
            FUZZ_CHECK(step.key == roachlife::keyEnter);
            if (screen.exact) screen.checkShows(editor.line(), editor.line().size());
            break;
        }
        if (screen.exact) screen.checkShows(editor.line(), editor.position());
    }
    return 0;
}
