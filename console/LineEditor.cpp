#include "console/LineEditor.hpp"

namespace roachlife {

namespace {

constexpr std::size_t tabWidth = 8;
constexpr int firstPrintable = 32;
constexpr int lastByte = 255;

}  // namespace

LineEditor::LineEditor(Console& console, std::string_view prompt)
    : console_(console), startOffset_(static_cast<long>(prompt.size())) {}

bool LineEditor::handle(Key key) {
    // Read once for each key, so that all its moves agree.
    width_ = console_.width();
    const std::size_t length = line_.size();
    const auto width = static_cast<std::size_t>(width_);
    switch (key) {
        case keyEnter:
            moveTo(length);
            console_.keep(line_);
            return true;
        case keyBackspace:
            if (position_ > 0) erase(position_ - 1);
            break;
        case keyDelete:
            if (position_ < length) {
                erase(position_);
            } else {
                console_.beep();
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
        case keyResized:
        case keyResumed: repaint(); break;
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
    console_.moveCursor(static_cast<int>(to.row - from.row), to.column);
    cursor_ = index;
}

// Writes the line from index on, blanks what it no longer covers, and puts the cursor
// back at position_.
void LineEditor::showFrom(std::size_t index) {
    moveTo(index);
    console_.write(std::string_view(line_).substr(index));
    cursor_ = line_.size();
    if (shown_ > line_.size()) console_.eraseBelow();
    shown_ = line_.size();
    moveTo(position_);
}

void LineEditor::follow(std::size_t newPosition) {
    position_ = newPosition;
    moveTo(position_);
}

// Nothing on the screen is read back (see Terminal): the line is drawn after the prompt
// that the console painted again, at the width the window has now.
void LineEditor::repaint() {
    console_.repaint();
    cursor_ = 0;
    shown_ = 0;
    showFrom(0);
}

}  // namespace roachlife
