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
}

void Console::printText(std::string_view text, bool endsLine) {
    write(text);
    if (endsLine) endLine();
}

void Console::printNumber(float value, bool endsLine) { printText(formatNumber(value), endsLine); }

void Console::endLine() {
    terminal_.write(lineEnd);
    column_ = 0;
}

void Console::beep() {
    flush();
    terminal_.beep();
}

int Console::column() {
    setUp();
    return column_;
}

void Console::write(std::string_view text) {
    if (text.empty()) return;
    terminal_.write(text);
    if (mode() == ScreenMode::stream) return;
    const int w = width();
    column_ = static_cast<int>((static_cast<std::size_t>(column_) + text.size()) %
                               static_cast<std::size_t>(w));
    if (column_ == 0) terminal_.finishFullRow();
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

}  // namespace roachlife
