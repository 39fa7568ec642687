#pragma once

#include <termios.h>

#include <optional>

#include "console/Key.hpp"

// The Unix terminal's mode and the signals that stop, continue, resize or end the
// program, for PosixTerminal.cpp's reads and writes.
namespace roachlife::posix {

// On a screen output, from the start: a resize, or a continue (a resize while stopped
// went to the shell), makes takeWidthNews true once; so does its first call.
void watchTheWindow();
bool takeWidthNews();

// Takes the game's mode for the rest of the run, and the signals; returns the mode the
// terminal had, or nothing if it was taken already or cannot be read.
std::optional<termios> takeGameMode();

// The news the handlers noted (a continue, a resize), and the pipe they wake the wait
// for keys through (-1 without one), which takeNews empties.
std::optional<Key> takeNews();
int wakeReader();

// When the keys end: a terminal gone ends the program as SIGHUP does.
void hangUpIfGone();

}  // namespace roachlife::posix
