// The line editor over arbitrary keys, on the console's screen output over a window of
// cells that is checked after every key.
//
// Input: one byte for the window's width (1 to 200), then keys. A byte below 0xFF is
// that byte as a key. 0xFF is an escape of this harness and the byte after it says
// which key: 0 to 10 the logical keys from Return to Tab, 11 a window resize to the
// width in the byte after that, 12 a stop and continue, anything else that byte as a
// key (so 0xFF 0xFF is the key 255). The day's lines printed above the prompt are
// always the same; some of them fill their last row exactly at some widths. A resize or
// a stop may leave anything in the cells and the cursor anywhere: they are filled with
// junk, which a correct repaint never lets show.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Check.hpp"
#include "console/LineEditor.hpp"
#include "tests/support/CellTerminal.hpp"

namespace {

using roachlife::Key;
using roachlife::LineEditor;
namespace fakes = roachlife::fakes;

constexpr std::string_view prompt = "? ";
constexpr std::array<std::string_view, 4> dayLines = {"GOOD MORNING, ROACH.", "",
                                                      "YOU SEE SOME FINGERNAIL CLIPPINGS",
                                                      "DO YOU WANT TO STICK AROUND TO EAT? (Y/N)"};
constexpr std::size_t maxInput = 512;
constexpr std::uint8_t harnessEscape = 0xFF;

int widthFrom(std::uint8_t byte) { return 1 + byte % 200; }

// The cells must show the printed lines, then the prompt and the line with the cursor on
// the cell of cursorIndex, and nothing below; the editor always knows where everything
// is, so a move above the top or past the right edge is a fault.
void checkShows(const fakes::CellTerminal& terminal, const std::vector<std::string>& printed,
                std::string_view open, std::size_t cursorIndex) {
    const fakes::ExpectedScreen expected =
        fakes::expectedScreen(printed, open, cursorIndex, terminal.width);
    FUZZ_CHECK(terminal.rows() == expected.rows);
    FUZZ_CHECK(terminal.row == expected.row);
    FUZZ_CHECK(terminal.col == expected.col);
    FUZZ_CHECK(terminal.strayMoves == 0);
}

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
    fakes::CellTerminal terminal(widthFrom(data[0]));
    roachlife::Console screen(terminal);
    const std::vector<std::string> printed(dayLines.begin(), dayLines.end());
    for (const std::string& line : printed) screen.printText(line, true);
    screen.printText(prompt, false);
    LineEditor editor(screen, prompt);
    ExpectedLine expected;
    std::size_t i = 1;
    while (i < size) {
        const Step step = nextStep(data, size, i);
        if (step.newWidth) terminal.resize(*step.newWidth);
        if (step.newWidth || step.key == roachlife::keyResumed) terminal.scramble();

        const bool deleteAtEnd = step.key == roachlife::keyDelete &&
                                 editor.position() == editor.line().size();
        const int beepsBefore = terminal.beeps;
        const bool finished = editor.handle(step.key);
        terminal.flush();
        expected.apply(step.key, static_cast<std::size_t>(terminal.width));

        FUZZ_CHECK(editor.line() == expected.line);
        FUZZ_CHECK(editor.position() == expected.position);
        FUZZ_CHECK(terminal.beeps - beepsBefore == (deleteAtEnd ? 1 : 0));
        for (const char c : editor.line()) FUZZ_CHECK(static_cast<unsigned char>(c) >= 32);
        const std::string typed = std::string(prompt) + editor.line();
        if (!finished) {
            checkShows(terminal, printed, typed, prompt.size() + editor.position());
            continue;
        }
        FUZZ_CHECK(step.key == roachlife::keyEnter);
        // The finished line stays after its prompt, and its line end adds no row when
        // it filled its last one; the first paint and a repaint show the same.
        checkShows(terminal, printed, typed, typed.size());
        screen.printText("", true);
        terminal.flush();
        std::vector<std::string> all = printed;
        all.push_back(typed);
        checkShows(terminal, all, "", 0);
        terminal.scramble();
        screen.repaint();
        terminal.flush();
        checkShows(terminal, all, "", 0);
        break;
    }
    return 0;
}
