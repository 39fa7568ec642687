// The console services' platform layer on a Unix terminal.
//
// The screen is driven by the ECMA-48 sequences listed in console/AnsiTerminal.hpp; the
// beep is BEL.
//
// The terminal's own mode (echo, line editing, flow control) is replaced on the first
// console ask, before its prompt shows, and kept until the program ends, so that keys
// typed between asks wait, unechoed, for the next one. Every way out gives the original
// mode back: normal exit, the signals that end the program (whose default action then
// ends it as before), and a stop (Ctrl+Z). On every continue the game's mode is taken again,
// whatever stopped the program: a shell puts its own mode back when a job stops, also on SIGSTOP.
// Once the program is on its way out, nothing takes the game's mode again. A signal that
// was ignored when the program started is left ignored.
//
// Put in the background by a job-control shell (a stop and `bg`), the program leaves the
// terminal's mode to the foreground job: it takes its own again, and paints its screen,
// only when it is continued in the foreground, and gives nothing back on its way out
// from the background (`kill %1` after a stop), where its mode was lent back at the stop.
//
// Every wait is a select(), which takes terminals on every POSIX system; macOS's poll()
// does not (it answers POLLNVAL for a terminal at once).

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/select.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>

#include "console/AnsiTerminal.hpp"
#include "console/KeyDecoder.hpp"

namespace roachlife {

namespace {

// ======================= Shared with the signal handlers =======================

termios originalMode;
termios gameMode;
volatile sig_atomic_t gameModeInForce = 0;
volatile sig_atomic_t widthStale = 1;
// News for the line editor, noted by the handlers and taken by readKey.
volatile sig_atomic_t resumedUnseen = 0;
volatile sig_atomic_t resizedUnseen = 0;
int wakeReader = -1;  // a self-pipe: handlers write one byte, readKey wakes up
int wakeWriter = -1;

constexpr std::array endingSignals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
// The signals after which the game's mode is taken again or the line redrawn.
constexpr std::array newsSignals = {SIGCONT, SIGWINCH};

// Every handler runs with all the signals of this layer blocked, so that none runs in
// the middle of another (a continue between an ending signal's restore and its death).
sigset_t handledSignals;

// True when a job-control shell has put the program in the background of its terminal:
// the terminal's mode is then the foreground job's, and a change of it would stop the
// program (SIGTTOU). A terminal that is not the program's controlling one has no
// foreground to ask about (tcgetpgrp fails), and no signal stops a change of it.
bool inBackground() {
    const pid_t foreground = tcgetpgrp(STDIN_FILENO);
    return foreground > 0 && foreground != getpgrp();
}

// Lends the original mode back for a stop; the continue takes the game's mode again. In
// the background the mode is the foreground job's, and the game's was lent back at the
// stop that put it there.
void lendOriginalMode() {
    if (gameModeInForce && !inBackground()) tcsetattr(STDIN_FILENO, TCSANOW, &originalMode);
}

// Gives the original mode back for good, on the way out. The continue and the resize are
// blocked first, and the mark cleared after the restore, so that neither can take the
// game's mode again; an ending signal that comes in between still finds the mark and
// restores once more. SIGTTOU is blocked as well, so that nothing on the way out can
// stop the program, not even the foreground changing between the look and the restore.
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
    [[maybe_unused]] const auto ignored = ::write(wakeWriter, &any, 1);
    errno = savedErrno;
}

void setHandler(int signal, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_mask = handledSignals;
    sigaction(signal, &action, nullptr);
}

// A signal that was ignored when the program started (under nohup, as a background job
// of a shell without job control, after a parent's trap '') stays ignored: the parent
// chose that, as for any Unix program.
void takeOverUnlessIgnored(int signal, void (*handler)(int)) {
    struct sigaction current {};
    if (sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) return;
    setHandler(signal, handler);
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
    const int savedErrno = errno;
    // In the background (`bg`) the mode is taken out of the handler (waitForForeground).
    if (gameModeInForce && !inBackground()) tcsetattr(STDIN_FILENO, TCSANOW, &gameMode);
    // A resize while the program was stopped was told to the foreground job of the
    // time, a shell, not to the program: the width is read again all the same.
    widthStale = 1;
    resumedUnseen = 1;
    wake();
    errno = savedErrno;
}

extern "C" void onResize(int) {
    widthStale = 1;
    resizedUnseen = 1;
    wake();
}

extern "C" void restoreAtExit() { restoreForGood(); }

// ================================ Plumbing ================================

constexpr int defaultWidth = 80;
constexpr int escapeWaitMs = 50;  // how long a lone Esc waits for a key or a sequence after it
constexpr long beepNanoseconds = 250'000'000;

int eraseByteOf(const termios& mode) {
    const int erase = mode.c_cc[VERASE];
    // An erase character that is off, or one the editor needs for itself, is not used.
    const bool usable = erase == 127 || (erase > 0 && erase < 32 && erase != '\t' &&
                                         erase != '\n' && erase != '\r' && erase != 27);
    return usable ? erase : -1;
}

void sleepFor(long nanoseconds) {
    timespec left{0, nanoseconds};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

enum class Direction { in, out };

// Waits until fd can be read or written without blocking; false if select itself fails.
// Standard input and output are always below FD_SETSIZE, where an fd_set holds them.
bool waitFor(int fd, Direction direction) {
    for (;;) {
        fd_set ready;
        FD_ZERO(&ready);
        FD_SET(fd, &ready);
        fd_set* const reading = direction == Direction::in ? &ready : nullptr;
        fd_set* const writing = direction == Direction::out ? &ready : nullptr;
        if (select(fd + 1, reading, writing, nullptr, nullptr) >= 0) return true;
        if (errno != EINTR) return false;
    }
}

class PosixTerminal final : public AnsiTerminal {
public:
    PosixTerminal() {
        // A reader that goes away, or a file at its size limit, must not kill the game:
        // the write reports it instead (EPIPE, EFBIG), and the output counts as lost.
        std::signal(SIGPIPE, SIG_IGN);
        std::signal(SIGXFSZ, SIG_IGN);
        // Before any handler is installed, so that each gets the whole mask.
        sigemptyset(&handledSignals);
        for (const int signal : endingSignals) sigaddset(&handledSignals, signal);
        for (const int signal : newsSignals) sigaddset(&handledSignals, signal);
        sigaddset(&handledSignals, SIGTSTP);
        // The console wraps its rows at the width, also while it reads a stream; a
        // resize while the program was stopped is only seen at the continue.
        if (isatty(STDOUT_FILENO) == 1) {
            setHandler(SIGWINCH, onResize);
            setHandler(SIGCONT, onContinue);
        }
    }

    bool outputIsScreen() override { return isatty(STDOUT_FILENO) == 1; }

    int readScreenWidth() override {
        if (widthStale) {
            widthStale = 0;
            width_ = readWidth();
        }
        return width_;
    }

    bool outputLost() override { return outputLost_; }

    void beep() override {
        static constexpr char bell = '\a';
        if (outputIsScreen()) {
            write(std::string_view(&bell, 1));
            flush();
        } else if (inputIsTerminal_) {
            // The player is at the terminal of standard input: ring it there.
            [[maybe_unused]] const auto ignored = ::write(STDIN_FILENO, &bell, 1);
        }
        sleepFor(beepNanoseconds);
    }

    // Asked at every ask; the answer can only change if standard input were replaced,
    // which the program never does, so the system is asked once.
    bool inputIsConsole() override { return inputIsTerminal_; }

    std::size_t readInput(char* buffer, std::size_t size) override {
        for (;;) {
            const ssize_t got = ::read(STDIN_FILENO, buffer, size);
            if (got >= 0) return static_cast<std::size_t>(got);
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                if (!waitFor(STDIN_FILENO, Direction::in)) return 0;
            } else if (errno != EINTR) {
                return 0;  // a read error ends the input like its end would
            }
        }
    }

    void takeKeys() override {
        if (inputIsTerminal_) enterGameMode();
    }

    Key readKey() override {
        for (;;) {
            if (const auto key = decoder_.take()) return *key;
            if (const auto event = waitForBytes()) return *event;
        }
    }

private:
    void send(std::string_view bytes) override {
        while (!bytes.empty() && !outputLost_) {
            const ssize_t written = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
            if (written >= 0) {
                bytes.remove_prefix(static_cast<std::size_t>(written));
            } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
                if (!waitFor(STDOUT_FILENO, Direction::out)) break;
            } else if (lostForGood(errno)) {
                outputLost_ = true;
            } else if (errno != EINTR) {
                break;  // short of memory or the like: this piece is dropped, the rest may go
            }
        }
    }

    // The errors after which no write to standard output will ever succeed: its reader
    // has gone (EPIPE; ECONNRESET, ENOTCONN on a socket), the terminal hung up or the
    // device failed (EIO), the descriptor is closed, or open on something that takes
    // no writes (EBADF, EINVAL, EPERM), or the file can grow no more (ENOSPC, EDQUOT,
    // EFBIG). Space may come back on a disk, but what was written already has a hole
    // in it; and an output that refuses everything must end the game like a closed
    // pipe, or endless input keeps it playing to nobody.
    static bool lostForGood(int error) {
        switch (error) {
            case EPIPE:
            case ECONNRESET:
            case ENOTCONN:
            case EIO:
            case EBADF:
            case EINVAL:
            case EPERM:
            case ENOSPC:
            case EDQUOT:
            case EFBIG: return true;
            default: return false;
        }
    }

    static int readWidth() {
        winsize size{};
        for (const int fd : {STDOUT_FILENO, STDIN_FILENO}) {
            if (ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
        }
        return defaultWidth;
    }

    void enterGameMode() {
        if (gameModeInForce || tcgetattr(STDIN_FILENO, &originalMode) != 0) return;
        decoder_ = KeyDecoder(eraseByteOf(originalMode));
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
        tcsetattr(STDIN_FILENO, TCSADRAIN, &gameMode);
    }

    static void takeSignals() {
        for (const int signal : endingSignals) takeOverUnlessIgnored(signal, onEndingSignal);
        takeOverUnlessIgnored(SIGTSTP, onStop);
        // Ignored or not, a continue goes on with the program and a resize ends nothing;
        // their handlers only take the mode again and redraw, so they are always installed.
        setHandler(SIGCONT, onContinue);
        setHandler(SIGWINCH, onResize);
    }

    // Without the pipe the game still works: the news is taken when a signal cuts the
    // wait short, or at the next key at the latest. It goes without one when no
    // descriptor is left for it, or none below FD_SETSIZE: select waits on no other.
    static void openWakePipe() {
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
        wakeReader = ends[0];
        wakeWriter = ends[1];
    }

    // Returns the news the signal handlers noted, if there is any; otherwise waits for
    // bytes from the terminal, or a signal, and feeds what came to the decoder. Every
    // round starts with the news, so a wait cut short by a signal only has to end.
    std::optional<Key> waitForBytes() {
        if (const auto news = takeNews()) return news;
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(STDIN_FILENO, &readable);
        if (wakeReader >= 0) FD_SET(wakeReader, &readable);
        timeval escapeWait{0, suseconds_t{escapeWaitMs} * 1000};
        const int ready = select(std::max(STDIN_FILENO, wakeReader) + 1, &readable, nullptr,
                                 nullptr, decoder_.pending() ? &escapeWait : nullptr);
        if (ready < 0) {
            if (errno == EINTR) return std::nullopt;  // the news, if any, is taken next round
            return keyEndOfInput;
        }
        if (ready == 0) {
            decoder_.timeOut();
            return std::nullopt;
        }
        if (wakeReader >= 0 && FD_ISSET(wakeReader, &readable)) drainWakePipe();
        // A terminal that hung up reads as ready too: the read then ends the input.
        if (FD_ISSET(STDIN_FILENO, &readable)) return readBytes();
        return std::nullopt;
    }

    // What the handlers noted since the last look. Drawing afresh after a continue
    // takes the new width too, so a resize noted with it needs nothing more.
    static std::optional<Key> takeNews() {
        if (resumedUnseen) {
            waitForForeground();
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

    // Continued in the background, the program paints nothing until it is in the
    // foreground again. Its attempt to take the mode stops it (SIGTTOU) as any program
    // that changes the mode from the background is stopped, here rather than in the
    // handler, where the ending signals are blocked: `kill %1` still ends it. The
    // continue of `fg` takes the mode; another `bg` stops it here again.
    static void waitForForeground() {
        while (gameModeInForce && inBackground() &&
               tcsetattr(STDIN_FILENO, TCSANOW, &gameMode) != 0 && errno == EINTR) {
        }
    }

    static void drainWakePipe() {
        std::array<char, 64> bytes{};
        while (::read(wakeReader, bytes.data(), bytes.size()) > 0) {
        }
    }

    std::optional<Key> readBytes() {
        std::array<unsigned char, 256> bytes{};
        const ssize_t got = ::read(STDIN_FILENO, bytes.data(), bytes.size());
        if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) {
            return std::nullopt;
        }
        if (got <= 0) return keyEndOfInput;  // hung up
        for (ssize_t i = 0; i < got; ++i) decoder_.feed(bytes[static_cast<std::size_t>(i)]);
        return std::nullopt;
    }

    const bool inputIsTerminal_ = isatty(STDIN_FILENO) == 1;
    bool outputLost_ = false;
    int width_ = defaultWidth;
    KeyDecoder decoder_;
};

}  // namespace

Terminal& systemTerminal() {
    static PosixTerminal terminal;
    return terminal;
}

}  // namespace roachlife
