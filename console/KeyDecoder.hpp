#pragma once

#include <deque>
#include <optional>
#include <string>

#include "console/Key.hpp"

namespace roachlife {

// Turns the bytes a Unix terminal sends into keys. Escape sequences (CSI "ESC [" and
// SS3 "ESC O", with or without parameters) for the arrows, Home, End and Delete become
// logical keys; any other sequence is consumed whole and ignored, never inserted.
//
// A terminal sends a key's bytes in one write, so where a read ends tells keys apart:
// the caller feeds the bytes of each read and then calls endRead(). An Esc followed by
// more bytes of the same read is Alt with a key (Alt+B as ESC b, Alt+Up as ESC ESC [ A),
// ignored whole. An Esc that ends a read is the Esc key, unless a sequence follows it:
// the caller waits a little while pending() holds and calls timeOut() if nothing comes.
class KeyDecoder {
public:
    // eraseByte: the terminal's erase character (VERASE), which means Backspace.
    explicit KeyDecoder(int eraseByte = 127) : eraseByte_(eraseByte) {}

    void feed(unsigned char byte);
    void endRead();
    void timeOut();
    bool pending() const { return state_ != State::ground; }
    // The next decoded key, oldest first.
    std::optional<Key> take();

private:
    enum class State {
        ground,
        escape,       // ESC, more bytes of the same read to come
        escapeAlone,  // ESC as the last byte of a read
        altEscape,    // ESC ESC in one read
        csi,
        ss3,
    };

    void decodePlain(unsigned char byte);
    void startSequence(State state, bool ignored);
    void takeParameter(unsigned char byte);
    void finishCsi(unsigned char finalByte);
    void finishSs3(unsigned char finalByte);
    void emit(Key key) { keys_.push_back(key); }

    int eraseByte_;
    State state_ = State::ground;
    std::string parameters_;  // of the sequence being read
    bool unusual_ = false;    // it has bytes that none of our keys use, or comes with Alt
    std::deque<Key> keys_;
};

}  // namespace roachlife
