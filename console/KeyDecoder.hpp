#pragma once

#include <deque>
#include <optional>
#include <string>

#include "console/Key.hpp"

namespace roachlife {

// Turns the bytes a Unix terminal sends into keys. Escape sequences (CSI "ESC [" and
// SS3 "ESC O", with or without parameters) for the arrows, Home, End, Delete and the
// keypad's Enter become logical keys; any other sequence is consumed whole and ignored,
// never inserted.
//
// Time, not where a read ends, tells the Esc key from Alt with a key: some terminals
// send Alt+B's ESC b in two writes. While pending() holds the caller waits a little for
// more bytes and calls timeOut() if nothing comes. An Esc followed by a byte within that
// wait, in the same read or the next, is Alt with a key (Alt+B as ESC b, Alt+Up as
// ESC ESC [ A), ignored whole; an Esc with nothing after it is the Esc key.
class KeyDecoder {
public:
    // eraseByte: the terminal's erase character (VERASE), which means Backspace.
    explicit KeyDecoder(int eraseByte = 127) : eraseByte_(eraseByte) {}

    void feed(unsigned char byte);
    void timeOut();
    bool pending() const { return state_ != State::ground; }
    // The next decoded key, oldest first.
    std::optional<Key> take();

private:
    enum class State {
        ground,
        escape,     // ESC: the Esc key if nothing follows
        altEscape,  // ESC ESC
        csi,
        linuxKey,  // ESC [ [, a function key of the Linux console, waits for one more byte
        ss3,
    };

    void decodePlain(unsigned char byte);
    void feedSequence(unsigned char byte);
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
