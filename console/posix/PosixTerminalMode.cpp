// The terminal's mode and the signals of the POSIX layer.
//
// The game's mode is taken on the first console ask and kept to the end, so that keys
// typed between asks wait, unechoed, for the next. Every way out (normal exit, the
// ending signals, whose default action then ends the program, a terminal gone, a stop)
// gives the original mode back wherever the terminal still holds the game's, in the
// foreground or not: under a wrapper that stops or ends with the game (sh -c, make),
// the shell may take the terminal back before the game's handler runs, and dash keeps
// no mode of its own. Handlers run with SIGTTOU blocked, so that nothing stops them
// halfway. The game's mode is taken again after every continue (a shell puts its own
// back at a stop, also at SIGSTOP), outside the handlers and only in the foreground;
// never once the program is on its way out. A signal ignored at the start stays so.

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
// the middle of another (a continue between an ending signal's restore and its death).
sigset_t handledSignals;

// A terminal that is not the program's controlling one has no foreground (tcgetpgrp fails).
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

// For a stop or for good; SIGTTOU is blocked by then.
void lendOriginalMode() {
    if (gameModeInForce && terminalHoldsGameMode()) tcsetattr(STDIN_FILENO, TCSANOW, &originalMode);
}

// On the way out. The continue and the resize are blocked first, and the mark cleared
// after the restore, so that nothing takes the game's mode again; an ending signal that
// comes in between still finds the mark and restores once more.
void restoreForGood() {
    sigset_t blocked;
    sigemptyset(&blocked);
    for (const int signal : newsSignals) sigaddset(&blocked, signal);
    sigaddset(&blocked, SIGTTOU);
    sigprocmask(SIG_BLOCK, &blocked, nullptr);
    lendOriginalMode();
    gameModeInForce = 0;
}

// Blocks or unblocks one signal; returns the mask as it was.
sigset_t changeMask(int how, int signal) {
    sigset_t one;
    sigset_t before;
    sigemptyset(&one);
    sigaddset(&one, signal);
    sigprocmask(how, &one, &before);
    return before;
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
    changeMask(SIG_UNBLOCK, signal);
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

// Without the pipe (no descriptor left, or none below FD_SETSIZE, where select waits)
// the news is taken when a signal cuts the wait short, or at the next key at the latest.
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
// the program waits there instead, touching nothing, for a continue in the foreground.
void waitForTheForeground() {
    if (!ignored(SIGTTOU)) return;
    const sigset_t before = changeMask(SIG_BLOCK, SIGCONT);
    while (inBackground()) sigsuspend(&before);
    sigprocmask(SIG_SETMASK, &before, nullptr);
}

// From the background the system stops the program's group (SIGTTOU), in the same step
// as it looks at the foreground, as for any program that changes the mode there.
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

// The pipe is emptied first: a signal after that wakes the next wait. Drawing afresh
// after a continue takes the new width too, so a resize noted with it needs no more.
std::optional<Key> takeNews() {
    std::array<char, 64> bytes{};
    while (wakeReaderEnd >= 0 && ::read(wakeReaderEnd, bytes.data(), bytes.size()) > 0) {
    }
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

// A terminal gone, by POSIX, reads as the end of the file and fails writes with EIO. Its
// SIGHUP is sure to reach only the session's leader: the program sends itself one, which
// ends it as the signal does (nohup ignores it). The empty write cannot stop the program
// in the background either, with SIGTTOU blocked.
void hangUpIfGone() {
    const sigset_t before = changeMask(SIG_BLOCK, SIGTTOU);
    const bool gone = ::write(STDIN_FILENO, "", 0) < 0 && errno == EIO;
    sigprocmask(SIG_SETMASK, &before, nullptr);
    if (gone) raise(SIGHUP);
}

}  // namespace roachlife::posix
