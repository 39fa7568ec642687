// The line editor over arbitrary keys, on a screen that checks every cursor move.
//
// Input: one byte for the window's width (1 to 200), then keys. A byte below 0xFF is
// that byte as a key. 0xFF is an escape of this harness and the byte after it says
// which key: 0 to 10 the logical keys from Return to Tab, 11 a window resize to the
// width in the byte after that, 12 a stop and continue, anything else that byte as a
// key (so 0xFF 0xFF is the key 255). The day's lines printed above the prompt are
// always the same; some of them fill their last row exactly at some widths.

#include <algorithm>
#include <array>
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
constexpr std::array<std::string_view, 4> dayLines = {"GOOD MORNING, ROACH.", "",
                                                      "YOU SEE SOME FINGERNAIL CLIPPINGS",
                                                      "DO YOU WANT TO STICK AROUND TO EAT? (Y/N)"};
constexpr std::size_t maxInput = 512;
constexpr std::uint8_t harnessEscape = 0xFF;
constexpr char junk = '#';

int widthFrom(std::uint8_t byte) { return 1 + byte % 200; }

// A window of cells that grows downwards as needed, with the console's repaint: what
// was printed is written again from the top-left cell. The editor always knows where
// everything is, so a move above the top or past the right edge is a fault. A resize
// or a stop may leave anything in the cells and the cursor anywhere: they are filled
// with junk, which a correct repaint never lets show.
class CheckedScreen : public roachlife::EditorScreen {
public:
    explicit CheckedScreen(int columns) : columns_(columns) { rows_.push_back(blankRow()); }

    int row = 0;
    int col = 0;
    int beeps = 0;

    int width() override { return columns_; }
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
        FUZZ_CHECK(row + rows >= 0);
        row += rows;
        col = column;
        reach(row);
    }
    void eraseBelow() override {
        std::fill(rows_[static_cast<std::size_t>(row)].begin() + col,
                  rows_[static_cast<std::size_t>(row)].end(), ' ');
        rows_.resize(static_cast<std::size_t>(row) + 1);
    }
    void beep() override { ++beeps; }
    void repaint() override {
        rows_.assign(1, blankRow());
        row = 0;
        col = 0;
        for (const std::string& line : printed_) {
            write(line);
            if (&line != &printed_.back()) endOf(line);
        }
    }
    void keep(std::string_view shown) override { printed_.back().append(shown); }

    void print(std::string_view text) {
        if (printed_.empty()) printed_.emplace_back();
        printed_.back().append(text);
        write(text);
    }
    void endLine() {
        if (printed_.empty()) printed_.emplace_back();
        endOf(printed_.back());
        printed_.emplace_back();
    }
    void resize(int columns) {
        columns_ = columns;
        scramble();
    }
    void scramble() {
        for (std::string& r : rows_) r.assign(static_cast<std::size_t>(columns_), junk);
        row = static_cast<int>(rows_.size()) - 1;
        col = columns_ - 1;
    }

    // The printed lines, then the prompt and the line (bytes from 127 up as '?'), each
    // wrapped at the width from the top, a printed line that ends at a row's end ending
    // there, the prompt's followed by the row the cursor went to; blanks after them,
    // and the cursor on the cell of cursorIndex.
    void checkShows(const std::string& line, std::size_t cursorIndex) const {
        std::vector<std::string> lines(printed_.begin(), printed_.end());
        for (const char c : line) lines.back() += static_cast<unsigned char>(c) < 127 ? c : '?';
        const auto w = static_cast<std::size_t>(columns_);
        std::vector<std::string> expected;
        for (const std::string& l : lines) {
            const std::size_t end = &l != &lines.back() ? std::max<std::size_t>(l.size(), 1)
                                                        : l.size() + 1;
            for (std::size_t at = 0; at < end; at += w) {
                std::string r = l.substr(at, w);
                r.resize(w, ' ');
                expected.push_back(r);
            }
        }
        FUZZ_CHECK(rows_.size() == expected.size());
        for (std::size_t r = 0; r < rows_.size(); ++r) FUZZ_CHECK(rows_[r] == expected[r]);
        const std::size_t lineTop = expected.size() - (lines.back().size() / w + 1);
        const std::size_t cellIndex = prompt.size() + cursorIndex;
        FUZZ_CHECK(row == static_cast<int>(lineTop + cellIndex / w));
        FUZZ_CHECK(col == static_cast<int>(cellIndex % w));
    }

private:
    std::string blankRow() const { return std::string(static_cast<std::size_t>(columns_), ' '); }
    // A line that filled its last row and its line end are one row.
    void endOf(const std::string& line) {
        if (col != 0 || line.empty()) newLine();
    }
    void newLine() {
        col = 0;
        ++row;
        reach(row);
    }
    void reach(int r) {
        while (rows_.size() <= static_cast<std::size_t>(r)) rows_.push_back(blankRow());
    }
    char& cell(int r, int c) {
        return rows_[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
    }

    int columns_;
    std::vector<std::string> rows_;
    std::vector<std::string> printed_;  // line by line, the prompt's last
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
    for (const std::string_view line : dayLines) {
        screen.print(line);
        screen.endLine();
    }
    screen.print(prompt);
    LineEditor editor(screen, prompt);
    ExpectedLine expected;
    std::size_t i = 1;
    while (i < size) {
        const Step step = nextStep(data, size, i);
        if (step.newWidth) screen.resize(*step.newWidth);
        if (step.key == roachlife::keyResumed) screen.scramble();  // a shell wrote meanwhile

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
            // The finished line is kept after its prompt, as it is shown; a repaint
            // shows it there again.
            screen.checkShows("", editor.line().size());
            screen.repaint();
            screen.checkShows("", editor.line().size());
            break;
        }
        screen.checkShows(editor.line(), editor.position());
    }
    return 0;
}
