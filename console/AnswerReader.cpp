#include "console/AnswerReader.hpp"

#include <utility>

#include "console/LineEditor.hpp"

namespace roachlife {

namespace {

constexpr std::string_view prompt = "? ";

// Where standard output is not a screen, the line cannot be edited in place; it is
// written once, complete, when Return finishes it.
class NoScreen : public EditorScreen {
public:
    NoScreen(Console& console, Terminal& terminal) : console_(console), terminal_(terminal) {}

    int width() override { return terminal_.screenWidth(); }
    void write(std::string_view) override {}
    void moveCursor(int, int) override {}
    void eraseBelow() override {}
    void beep() override { console_.beep(); }
    void repaint() override {}
    void keep(std::string_view) override {}

private:
    Console& console_;
    Terminal& terminal_;
};

}  // namespace

bool StreamSource::refill() {
    while (!ended_) {
        // Whoever drives the game must see its question before it has to answer.
        console_.flush();
        const std::size_t got = terminal_.readInput(buffer_.data(), buffer_.size());
        ended_ = got == 0;
        const char* begin = buffer_.data();
        const char* end = begin + got;
        if (got > 0 && std::exchange(skipped_, endOfInput) == static_cast<unsigned char>(*begin))
            ++begin;
        setWindow(begin, end);
        if (begin != end) return true;
    }
    return false;
}

std::string AnswerReader::askAnswer() {
    // With its output gone for good nobody can follow the game; every answer is then
    // empty, as at the end of input, so that the game comes to its normal end.
    if (terminal_.outputLost()) stream_.close();
    if (terminal_.inputIsConsole()) return askConsole();
    line_ = AnswerLine();
    return readField(stream_);
}

std::string AnswerReader::askConsole() {
    terminal_.takeKeys();
    line_ = AnswerLine();
    console_.printText(prompt, false);
    std::string typed = editLine();
    if (console_.mode() == ScreenMode::stream) console_.printText(typed, false);
    console_.endLine();
    line_ = AnswerLine(std::move(typed));
    return readField(line_);
}

std::string AnswerReader::editLine() {
    NoScreen noScreen(console_, terminal_);
    EditorScreen& screen =
        console_.mode() == ScreenMode::console ? static_cast<EditorScreen&>(console_) : noScreen;
    LineEditor editor(screen, prompt);
    for (;;) {
        // Sent before anything else: only a write can tell that the reader has gone,
        // and then no key is waited for. Every answer is then empty, however much of
        // the line was typed, as at the end of input.
        console_.flush();
        if (terminal_.outputLost()) return {};
        if (consoleEnded_) break;
        const Key key = terminal_.readKey();
        if (key == keyEndOfInput) {
            consoleEnded_ = true;
        } else if (editor.handle(key)) {
            break;
        }
    }
    return editor.line();
}

}  // namespace roachlife
