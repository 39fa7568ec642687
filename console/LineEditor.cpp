#include "console/LineEditor.hpp"

#include <algorithm>

namespace roachlife {

namespace {

constexpr std::size_t tabWidth = 8;
constexpr int firstPrintable = 32;
constexpr int lastByte = 255;

// What the screen shows for a byte of the line. Bytes from 127 up are kept in the line
// as typed, but a terminal that reads UTF-8 would draw them in fewer or more cells than
// one, which would leave the cursor off its place; so each shows as one '?'.
char shownAs(char byte) { return static_cast<unsigned char>(byte) < 127 ? byte : '?'; }

}  // namespace

LineEditor::LineEditor(EditorScreen& screen, std::string prompt)
    : screen_(screen),
      prompt_(std::move(prompt)),
      width_(std::max(1, screen.width())),
      startOffset_(screen.column()) {}

bool LineEditor::handle(Key key) {
    const std::size_t length = line_.size();
    const auto width = static_cast<std::size_t>(width_);
    switch (key) {
        case keyEnter: moveTo(length); return true;
        case keyBackspace:
            if (position_ > 0) erase(position_ - 1);
            break;
        case keyDelete:
            if (position_ < length) {
                erase(position_);
            } else {
                screen_.beep();
            }
            break;
        case keyLeft:
            if (position_ > 0) follow(position_ - 1);
            break;
        case keyRight:
            if (position_ < length) follow(position_ + 1);
            break;
        case keyHome: follow(0); break;
        case keyEnd: follow(length); break;
        case keyUp:
            if (position_ >= width) follow(position_ - width);
            break;
        case keyDown:
            if (position_ + width <= length) follow(position_ + width);
            break;
        case keyEscape:
            line_.clear();
            position_ = 0;
            showFrom(0);
            break;
        case keyTab: insert(tabWidth - position_ % tabWidth, ' '); break;
        case keyResized: adoptNewWidth(); break;
        case keyResumed: drawAfresh(); break;
        default:
            if (key >= firstPrintable && key <= lastByte) insert(1, static_cast<char>(key));
            break;  // other control codes and keys are ignored
    }
    return false;
}

LineEditor::Cell LineEditor::cellOf(std::size_t index) const {
    const long offset = static_cast<long>(index) + startOffset_;
    return {offset / width_ - startOffset_ / width_, static_cast<int>(offset % width_)};
}

void LineEditor::insert(std::size_t count, char byte) {
    line_.insert(position_, count, byte);
    position_ += count;
    showFrom(position_ - count);
}

void LineEditor::erase(std::size_t index) {
    line_.erase(index, 1);
    position_ = index;
    showFrom(index);
}

void LineEditor::moveTo(std::size_t index) {
    if (index == cursor_) return;
    const Cell from = cellOf(cursor_);
    const Cell to = cellOf(index);
    screen_.moveCursor(static_cast<int>(to.row - from.row), to.column);
    cursor_ = index;
}

// Writes the line from index on, blanks what it no longer covers (or all that follows
// it, with eraseAfter), and puts the cursor back at position_.
void LineEditor::showFrom(std::size_t index, bool eraseAfter) {
    moveTo(index);
    std::string tail(line_, index);
    std::transform(tail.begin(), tail.end(), tail.begin(), shownAs);
    screen_.write(tail);
    cursor_ = line_.size();
    if (eraseAfter || shown_ > line_.size()) screen_.eraseBelow();
    shown_ = line_.size();
    moveTo(position_);
}

void LineEditor::follow(std::size_t newPosition) {
    position_ = newPosition;
    moveTo(position_);
}

// Terminals that reflow their rows keep the line together at the new width, with the
// cursor on the same character; the line is then drawn again in its new shape.
void LineEditor::adoptNewWidth() {
    const int oldWidth = width_;
    width_ = std::max(1, screen_.width());
    if (width_ == oldWidth) return;
    const Cell at = cellOf(cursor_);
    const Cell start = cellOf(0);
    screen_.moveCursor(static_cast<int>(start.row - at.row), start.column);
    cursor_ = 0;
    showFrom(0, true);  // the old shape may reach further than the new one
}

// After a stop the screen holds whatever the shell wrote; start again on a fresh row.
void LineEditor::drawAfresh() {
    width_ = std::max(1, screen_.width());
    screen_.moveCursor(0, 0);
    screen_.write(prompt_);
    startOffset_ = screen_.column();
    cursor_ = 0;
    showFrom(0, true);
}

}  // namespace roachlife
