#pragma once

#include <termios.h>

#include <optional>

#include "console/Key.hpp"

// The Unix terminal's mode and the signals that stop, continue, resize or end the
// program, for PosixTerminal.cpp's reads and writes.
namespace roachlife::posix {

// At start-up, on an output that is a screen: resizes, and continues (whose resize
// while stopped went to the shell), are told to takeWidthNews.
void watchTheWindow();
// True once after every resize or continue, and at the first call.
bool takeWidthNews();

// Puts standard input's terminal in the game's mode for the rest of the run and takes
// the signals; returns the mode it had, or nothing if the mode was taken already or
// cannot be read.
std::optional<termios> takeGameMode();

// The news the signal handlers noted since the last call (a continue, a resize).
std::optional<Key> takeNews();
// Where a handler writes a byte to wake the wait for keys; -1 without one.
int wakeReader();
void drainWakePipe();

// Called when the keys end: a terminal that went away ends the program as SIGHUP does.
void hangUpIfGone();

}  // namespace roachlife::posix
