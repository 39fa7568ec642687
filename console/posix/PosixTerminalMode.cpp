// The terminal's mode and the signals of the POSIX layer.
//
// The terminal's own mode (echo, line editing, flow control) is replaced on the first
// console ask, before its prompt shows, and kept until the program ends, so that keys
// typed between asks wait, unechoed, for the next one. Every way out gives the original
// mode back: normal exit, the signals that end the program (whose default action then
// ends it as before), a terminal that went away, and a stop (Ctrl+Z). After every
// continue the game's mode is taken again, whatever stopped the program: a shell puts
// its own mode back when a job stops, also on SIGSTOP. Once the program is on its way
// out, nothing takes the game's mode again. A signal that was ignored when the program
// started is left ignored.
//
// The mode is given back wherever the terminal still holds the game's, in the
// foreground or not: under a wrapper (`sh -c`, make) that stops or ends with the game,
// the shell may take the terminal back before the game's handler runs, and a shell
// that keeps no mode of its own (dash) would be left with the game's. A shell that has
// put its own mode back keeps it. Every handler runs with SIGTTOU blocked, so that a
// change of the mode from the background goes through rather than stopping the
// program inside the handler.
//
// The game's mode is taken only in the foreground, and outside the handlers: continued
// in the background (a stop and `bg`), the program leaves the terminal to the
// foreground job and paints nothing until it is continued in the foreground.

#include "console/posix/PosixTerminalMode.hpp"

#include <fcntl.h>
#include <sys/select.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>

namespace roachlife::posix {

namespace {

// ======================= Shared with the signal handlers =======================

termios originalMode;
termios gameMode;
volatile sig_atomic_t gameModeInForce = 0;
volatile sig_atomic_t widthStale = 1;
// News for the line editor, noted by the handlers and taken by takeNews.
volatile sig_atomic_t resumedUnseen = 0;
volatile sig_atomic_t resizedUnseen = 0;
int wakeReaderEnd = -1;  // a self-pipe: handlers write one byte, the wait for keys wakes
int wakeWriterEnd = -1;

constexpr std::array endingSignals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
// The signals after which the game's mode is taken again or the line redrawn.
constexpr std::array newsSignals = {SIGCONT, SIGWINCH};

// Every handler runs with all the signals of this layer blocked, so that none runs in
// the middle of another (a continue between an ending signal's restore and its death),
// and with SIGTTOU blocked.
sigset_t handledSignals;

// True when a job-control shell has put the program in the background of its terminal.
// A terminal that is not the program's controlling one has no foreground to ask about
// (tcgetpgrp fails).
bool inBackground() {
    const pid_t foreground = tcgetpgrp(STDIN_FILENO);
    return foreground > 0 && foreground != getpgrp();
}

// True while the terminal's mode is the game's: nobody has put one of their own since.
bool terminalHoldsGameMode() {
    termios now{};
    return tcgetattr(STDIN_FILENO, &now) == 0 && now.c_iflag == gameMode.c_iflag &&
           now.c_oflag == gameMode.c_oflag && now.c_lflag == gameMode.c_lflag &&
           now.c_cc[VMIN] == gameMode.c_cc[VMIN] && now.c_cc[VTIME] == gameMode.c_cc[VTIME];
}

// Lends the original mode back, for a stop or for good; SIGTTOU is blocked by then.
void lendOriginalMode() {
    if (gameModeInForce && terminalHoldsGameMode()) {
        tcsetattr(STDIN_FILENO, TCSANOW, &originalMode);
    }
}

// Gives the original mode back for good, on the way out. The continue and the resize are
// blocked first, and the mark cleared after the restore, so that neither can take the
// game's mode again; an ending signal that comes in between still finds the mark and
// restores once more.
void restoreForGood() {
    sigset_t blocked;
    sigemptyset(&blocked);
    for (const int signal : newsSignals) sigaddset(&blocked, signal);
    sigaddset(&blocked, SIGTTOU);
    sigprocmask(SIG_BLOCK, &blocked, nullptr);
    lendOriginalMode();
    gameModeInForce = 0;
}

void wake() {
    const int savedErrno = errno;
    static constexpr char any = 'w';
    [[maybe_unused]] const auto ignored = ::write(wakeWriterEnd, &any, 1);
    errno = savedErrno;
}

void setHandler(int signal, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_mask = handledSignals;
    sigaction(signal, &action, nullptr);
}

bool ignored(int signal) {
    struct sigaction current {};
    return sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

// A signal that was ignored when the program started (under nohup, as a background job
// of a shell without job control, after a parent's trap '') stays ignored: the parent
// chose that, as for any Unix program.
void takeOverUnlessIgnored(int signal, void (*handler)(int)) {
    if (!ignored(signal)) setHandler(signal, handler);
}

extern "C" void onEndingSignal(int signal) {
    restoreForGood();
    setHandler(signal, SIG_DFL);
    raise(signal);  // delivered as this handler returns, with the default action
}

extern "C" void onStop(int signal) {
    const int savedErrno = errno;
    lendOriginalMode();
    setHandler(signal, SIG_DFL);
    sigset_t stopOnly;
    sigemptyset(&stopOnly);
    sigaddset(&stopOnly, signal);
    sigprocmask(SIG_UNBLOCK, &stopOnly, nullptr);
    raise(signal);  // the process stops here, and goes on from here when continued
    setHandler(signal, onStop);
    errno = savedErrno;
}

extern "C" void onContinue(int) {
    // A resize while the program was stopped was told to the foreground job of the
    // time, a shell, not to the program: the width is read again all the same.
    widthStale = 1;
    resumedUnseen = 1;
    wake();
}

extern "C" void onResize(int) {
    widthStale = 1;
    resizedUnseen = 1;
    wake();
}

extern "C" void restoreAtExit() { restoreForGood(); }

void prepareHandledSignals() {
    sigemptyset(&handledSignals);
    for (const int signal : endingSignals) sigaddset(&handledSignals, signal);
    for (const int signal : newsSignals) sigaddset(&handledSignals, signal);
    sigaddset(&handledSignals, SIGTSTP);
    sigaddset(&handledSignals, SIGTTOU);
}

// Without the pipe the game still works: the news is taken when a signal cuts the
// wait short, or at the next key at the latest. It goes without one when no
// descriptor is left for it, or none below FD_SETSIZE: select waits on no other.
void openWakePipe() {
    int ends[2];
    if (pipe(ends) != 0) return;
    if (ends[0] >= FD_SETSIZE) {
        for (const int end : ends) close(end);
        return;
    }
    for (const int end : ends) {
        fcntl(end, F_SETFL, fcntl(end, F_GETFL) | O_NONBLOCK);
        fcntl(end, F_SETFD, FD_CLOEXEC);
    }
    wakeReaderEnd = ends[0];
    wakeWriterEnd = ends[1];
}

void takeSignals() {
    for (const int signal : endingSignals) takeOverUnlessIgnored(signal, onEndingSignal);
    takeOverUnlessIgnored(SIGTSTP, onStop);
    // Ignored or not, a continue goes on with the program and a resize ends nothing;
    // their handlers only note the news, so they are always installed.
    setHandler(SIGCONT, onContinue);
    setHandler(SIGWINCH, onResize);
}

// A parent that ignores SIGTTOU lets a change of the mode through from the background:
// the program then waits there, touching nothing, for a continue in the foreground.
void waitForTheForeground() {
    if (!ignored(SIGTTOU)) return;
    sigset_t continued;
    sigset_t before;
    sigemptyset(&continued);
    sigaddset(&continued, SIGCONT);
    sigprocmask(SIG_BLOCK, &continued, &before);
    while (inBackground()) sigsuspend(&before);
    sigprocmask(SIG_SETMASK, &before, nullptr);
}

// Takes the game's mode in the foreground. From the background, the system itself
// stops the program's group (SIGTTOU) in the same step as it looks at the foreground,
// as it stops any program that changes the mode from there, until `fg`.
void setGameMode(int when) {
    waitForTheForeground();
    while (tcsetattr(STDIN_FILENO, when, &gameMode) != 0 && errno == EINTR) {
    }
}

}  // namespace

void watchTheWindow() {
    prepareHandledSignals();
    setHandler(SIGWINCH, onResize);
    setHandler(SIGCONT, onContinue);
}

bool takeWidthNews() {
    const bool stale = widthStale != 0;
    widthStale = 0;
    return stale;
}

std::optional<termios> takeGameMode() {
    if (gameModeInForce || tcgetattr(STDIN_FILENO, &originalMode) != 0) return std::nullopt;
    prepareHandledSignals();
    openWakePipe();
    gameMode = originalMode;
    // Keys one at a time, unechoed and unchanged; Ctrl+C still ends the program,
    // Ctrl+S no longer freezes it.
    gameMode.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ECHONL | IEXTEN));
    gameMode.c_lflag |= ISIG;
    gameMode.c_iflag &= static_cast<tcflag_t>(~(IXON | ICRNL | INLCR | IGNCR | ISTRIP));
    gameMode.c_cc[VMIN] = 1;
    gameMode.c_cc[VTIME] = 0;
    std::atexit(restoreAtExit);
    takeSignals();
    // Mark first: a signal that comes during the change must still restore.
    gameModeInForce = 1;
    // TCSADRAIN keeps the keys typed so far; TCSAFLUSH would throw them away.
    setGameMode(TCSADRAIN);
    return originalMode;
}

// Drawing afresh after a continue takes the new width too, so a resize noted with it
// needs nothing more.
std::optional<Key> takeNews() {
    if (resumedUnseen) {
        if (gameModeInForce) setGameMode(TCSANOW);
        resumedUnseen = 0;
        resizedUnseen = 0;
        return keyResumed;
    }
    if (resizedUnseen) {
        resizedUnseen = 0;
        return keyResized;
    }
    return std::nullopt;
}

int wakeReader() { return wakeReaderEnd; }

void drainWakePipe() {
    std::array<char, 64> bytes{};
    while (::read(wakeReaderEnd, bytes.data(), bytes.size()) > 0) {
    }
}

// POSIX's terminal that went away: its reads give the end of the file and its writes
// fail with EIO. SIGHUP goes to the session's leader, and not always to the program;
// the program then sends it to itself, which ends it as the signal does (a shell
// reports 129). Where SIGHUP is ignored (nohup), the keys have ended, no more. The
// empty write tells nothing else: SIGTTOU is blocked around it, so that it cannot
// stop a program in the background.
void hangUpIfGone() {
    sigset_t ttou;
    sigset_t before;
    sigemptyset(&ttou);
    sigaddset(&ttou, SIGTTOU);
    sigprocmask(SIG_BLOCK, &ttou, &before);
    const bool gone = ::write(STDIN_FILENO, "", 0) < 0 && errno == EIO;
    sigprocmask(SIG_SETMASK, &before, nullptr);
    if (gone) raise(SIGHUP);
}

}  // namespace roachlife::posix
