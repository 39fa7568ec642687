#include "console/Console.hpp"

#include "console/NumberFormat.hpp"

namespace roachlife {

namespace {
constexpr std::string_view lineEnd = "\r\n";
}

void Console::setUp() {
    if (setUp_) return;
    setUp_ = true;
    mode_ = terminal_.outputIsScreen() ? ScreenMode::console : ScreenMode::stream;
}

ScreenMode Console::mode() {
    setUp();
    return mode_;
}

void Console::clearScreen() {
    if (mode() == ScreenMode::stream) return;
    terminal_.clearScreen();
    column_ = 0;
    printed_.clear();
}

void Console::printText(std::string_view text, bool endsLine) {
    if (mode() == ScreenMode::console) {
        printOnScreen(text, endsLine);
        return;
    }
    terminal_.write(text);
    if (endsLine) terminal_.write(lineEnd);
}

void Console::printNumber(float value, bool endsLine) { printText(formatNumber(value), endsLine); }

void Console::endLine() { printText({}, true); }

void Console::beep() {
    flush();
    terminal_.beep();
}

int Console::column() {
    setUp();
    return column_;
}

void Console::write(std::string_view text) {
    if (mode() == ScreenMode::stream) {
        terminal_.write(text);
        return;
    }
    writeOnScreen(text);
}

void Console::moveCursor(int rows, int column) {
    if (mode() == ScreenMode::stream) return;
    terminal_.moveCursor(rows, column);
    column_ = column;
}

void Console::eraseBelow() {
    if (mode() == ScreenMode::stream) return;
    terminal_.eraseBelow();
}

// Everything is written again the way it was written the first time, at today's width,
// so that the rows come out as they would have if the window had always had it.
void Console::repaint() {
    if (mode() == ScreenMode::stream) return;
    terminal_.clearScreen();
    column_ = 0;
    std::string_view rest = printed_;
    for (auto end = rest.find(lineEnd); end != std::string_view::npos; end = rest.find(lineEnd)) {
        writeOnScreen(rest.substr(0, end));
        endScreenLine();
        rest.remove_prefix(end + lineEnd.size());
    }
    writeOnScreen(rest);
}

void Console::keep(std::string_view shown) {
    if (mode() == ScreenMode::console) printed_.append(shown);
}

void Console::printOnScreen(std::string_view text, bool endsLine) {
    printed_.append(text);
    writeOnScreen(text);
    if (!endsLine) return;
    printed_.append(lineEnd);
    endScreenLine();
}

void Console::writeOnScreen(std::string_view text) {
    if (text.empty()) return;
    terminal_.write(text);
    const int w = width();
    column_ = static_cast<int>((static_cast<std::size_t>(column_) + text.size()) %
                               static_cast<std::size_t>(w));
    if (column_ == 0) terminal_.finishFullRow();
}

void Console::endScreenLine() {
    terminal_.write(lineEnd);
    column_ = 0;
}

}  // namespace roachlife
