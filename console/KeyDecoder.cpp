#include "console/KeyDecoder.hpp"

namespace roachlife {

namespace {

constexpr unsigned char escapeByte = 27;
constexpr unsigned char backspaceByte = 8;
constexpr unsigned char tabByte = 9;
constexpr unsigned char lineFeedByte = 10;
constexpr unsigned char returnByte = 13;

// Byte classes of an ECMA-48 control sequence.
bool isParameter(unsigned char b) { return b >= 0x30 && b <= 0x3F; }
bool isIntermediate(unsigned char b) { return b >= 0x20 && b <= 0x2F; }
bool isFinal(unsigned char b) { return b >= 0x40 && b <= 0x7E; }

// The keys both CSI and SS3 spell with one final byte (ESC [ A, ESC O A, ...).
std::optional<Key> cursorKey(unsigned char finalByte) {
    switch (finalByte) {
        case 'A': return keyUp;
        case 'B': return keyDown;
        case 'C': return keyRight;
        case 'D': return keyLeft;
        case 'H': return keyHome;
        case 'F': return keyEnd;
        default: return std::nullopt;
    }
}

// ESC [ n ~, the forms of the VT220, the Linux console and rxvt.
std::optional<Key> tildeKey(const std::string& parameter) {
    if (parameter == "1" || parameter == "7") return keyHome;
    if (parameter == "4" || parameter == "8") return keyEnd;
    if (parameter == "3") return keyDelete;
    return std::nullopt;
}

}  // namespace

void KeyDecoder::feed(unsigned char byte) {
    switch (state_) {
        case State::ground: decodePlain(byte); return;
        case State::escape:
            if (byte == '[' || byte == 'O') {
                startSequence(byte == '[' ? State::csi : State::ss3, false);
            } else if (byte == escapeByte) {
                state_ = State::altEscape;
            } else {
                state_ = State::ground;  // Alt with a key: another key combination
            }
            return;
        case State::altEscape:
            if (byte == '[' || byte == 'O') {
                startSequence(byte == '[' ? State::csi : State::ss3, true);  // Alt+Up and the like
            } else {
                state_ = State::ground;  // Alt+Esc, ignored; the byte is a key of its own
                decodePlain(byte);
            }
            return;
        case State::linuxKey:
            state_ = State::ground;
            if (!isFinal(byte)) decodePlain(byte);
            return;
        case State::csi:
        case State::ss3: feedSequence(byte); return;
    }
}

void KeyDecoder::feedSequence(unsigned char byte) {
    const bool csi = state_ == State::csi;
    if (csi && byte == '[' && parameters_.empty()) {
        state_ = State::linuxKey;  // ESC [ [ A is F1 on the Linux console
        return;
    }
    // SS3 takes parameters (modifiers) only, never intermediates. rxvt ends the Shift
    // forms of its keys with '$' (ESC [ 3 $, Shift+Delete), elsewhere an intermediate.
    if (isParameter(byte) || (csi && isIntermediate(byte) && byte != '$')) {
        takeParameter(byte);
        return;
    }
    state_ = State::ground;
    if (csi && byte == '$') return;
    if (!isFinal(byte)) {
        decodePlain(byte);  // a broken sequence: drop it, keep the byte
    } else if (csi) {
        finishCsi(byte);
    } else {
        finishSs3(byte);
    }
}

void KeyDecoder::timeOut() {
    if (state_ == State::escape) emit(keyEscape);
    state_ = State::ground;  // an unfinished sequence is dropped
}

std::optional<Key> KeyDecoder::take() {
    if (keys_.empty()) return std::nullopt;
    const Key key = keys_.front();
    keys_.pop_front();
    return key;
}

void KeyDecoder::decodePlain(unsigned char byte) {
    if (byte == escapeByte) {
        state_ = State::escape;
    } else if (byte == eraseByte_ || byte == backspaceByte) {
        emit(keyBackspace);
    } else if (byte == returnByte || byte == lineFeedByte) {
        emit(keyEnter);
    } else if (byte == tabByte) {
        emit(keyTab);
    } else {
        emit(byte);
    }
}

void KeyDecoder::startSequence(State state, bool ignored) {
    state_ = state;
    parameters_.clear();
    unusual_ = ignored;
}

void KeyDecoder::takeParameter(unsigned char byte) {
    unusual_ = unusual_ || isIntermediate(byte) || parameters_.size() >= 8;
    if (!unusual_) parameters_.push_back(static_cast<char>(byte));
}

// Only the exact parameters of our keys count: modifiers (ESC [ 1 ; 5 C, Ctrl+Right)
// make another key combination, which is ignored.
void KeyDecoder::finishCsi(unsigned char finalByte) {
    if (unusual_) return;
    std::optional<Key> key;
    if (finalByte == '~') {
        key = tildeKey(parameters_);
    } else if (finalByte == 'P' && parameters_.empty()) {
        key = keyDelete;  // st with keypad-transmit off
    } else if (parameters_.empty() || parameters_ == "1") {
        key = cursorKey(finalByte);
    }
    if (key) emit(*key);
}

// SS3 with parameters (ESC O 5 P, ESC O 1 ; 5 P for Ctrl+F1) is a modified key: ignored.
void KeyDecoder::finishSs3(unsigned char finalByte) {
    if (unusual_ || !parameters_.empty()) return;
    if (finalByte == 'M') {
        emit(keyEnter);  // the keypad's Enter in application mode
    } else if (const auto key = cursorKey(finalByte)) {
        emit(*key);
    }
}

}  // namespace roachlife
