#pragma once

#include <deque>
#include <optional>
#include <string>

#include "console/Key.hpp"

namespace roachlife {

// Turns the bytes a Unix terminal sends into keys. Escape sequences (CSI "ESC [" and
// SS3 "ESC O") for the arrows, Home, End and Delete become logical keys; any other
// sequence is consumed whole and ignored, never inserted. A lone Esc cannot be told
// from the start of a sequence until a moment passes without more bytes: the caller
// waits a little while pending() holds and calls timeOut() if nothing comes.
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
    enum class State { ground, escape, csi, ss3 };

    void decodePlain(unsigned char byte);
    void finishCsi(unsigned char finalByte);
    void finishSs3(unsigned char finalByte);
    void emit(Key key) { keys_.push_back(key); }

    int eraseByte_;
    State state_ = State::ground;
    std::string parameters_;  // of the CSI sequence being read
    bool unusual_ = false;    // it has bytes that none of our keys use
    std::deque<Key> keys_;
};

}  // namespace roachlife
