#include "console/AnswerReader.hpp"

#include "console/LineEditor.hpp"

namespace roachlife {

namespace {

constexpr std::string_view prompt = "? ";

}  // namespace

std::string AnswerReader::askAnswer() {
    // With its output gone for good nobody can follow the game; every answer is then
    // empty, as at the end of input, so that the game comes to its normal end.
    if (terminal_.outputLost()) stream_.close();
    if (!terminal_.inputIsConsole()) return readField(stream_);
    terminal_.takeKeys();
    console_.printText(prompt, false);
    // Each ask reads only its own line: what is left of it after the field is dropped.
    AnswerLine line(editLine());
    console_.endLine();
    return readField(line);
}

std::string AnswerReader::editLine() {
    LineEditor editor(console_, prompt);
    for (;;) {
        // Sent before anything else: only a write can tell that the reader has gone,
        // and then no key is waited for. Every answer is then empty, however much of
        // the line was typed, as at the end of input.
        terminal_.flush();
        if (terminal_.outputLost()) return {};
        // Once no key will ever come, the line is finished as it stands, as Return
        // would finish it, and every later one at once, empty.
        const Key key = consoleEnded_ ? keyEndOfInput : terminal_.readKey();
        consoleEnded_ = key == keyEndOfInput;
        if (editor.handle(consoleEnded_ ? Key{keyEnter} : key)) return editor.line();
    }
}

}  // namespace roachlife
