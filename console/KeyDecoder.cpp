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
                state_ = byte == '[' ? State::csi : State::ss3;
                parameters_.clear();
                unusual_ = false;
                return;
            }
            // Esc and then another key, typed quickly: both count.
            state_ = State::ground;
            emit(keyEscape);
            decodePlain(byte);
            return;
        case State::csi:
            if (isParameter(byte) || isIntermediate(byte)) {
                unusual_ = unusual_ || isIntermediate(byte) || parameters_.size() >= 8;
                if (!unusual_) parameters_.push_back(static_cast<char>(byte));
                return;
            }
            state_ = State::ground;
            if (isFinal(byte)) {
                finishCsi(byte);
            } else {
                decodePlain(byte);  // a broken sequence: drop it, keep the byte
            }
            return;
        case State::ss3:
            state_ = State::ground;
            if (isFinal(byte)) {
                finishSs3(byte);
            } else {
                decodePlain(byte);
            }
            return;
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

void KeyDecoder::finishCsi(unsigned char finalByte) {
    // Parameters with modifiers (ESC [ 1 ; 5 C) are other key combinations: ignored.
    if (unusual_) return;
    std::optional<Key> key;
    if (finalByte == '~') {
        key = tildeKey(parameters_);
    } else if (parameters_.empty() || parameters_ == "1") {
        key = cursorKey(finalByte);
    }
    if (key) emit(*key);
}

void KeyDecoder::finishSs3(unsigned char finalByte) {
    if (finalByte == 'M') {
        emit(keyEnter);  // the keypad's Enter in application mode
    } else if (const auto key = cursorKey(finalByte)) {
        emit(*key);
    }
}

}  // namespace roachlife
