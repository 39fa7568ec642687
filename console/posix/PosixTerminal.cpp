// The console services' platform layer on a Unix terminal.
//
// The screen is driven by the ECMA-48 sequences listed in console/AnsiTerminal.hpp; the
// beep is BEL. The terminal's mode and the signals are in PosixTerminalMode.cpp. Every
// wait is a select(), which takes terminals on every POSIX system; macOS's poll() does
// not (it answers POLLNVAL for a terminal at once).

#include <sys/ioctl.h>
#include <sys/select.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <ctime>

#include "console/AnsiTerminal.hpp"
#include "console/KeyDecoder.hpp"
#include "console/posix/PosixTerminalMode.hpp"

namespace roachlife {

namespace {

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
        // The console wraps its rows at the width, also while it reads a stream.
        if (outputIsScreen_) posix::watchTheWindow();
    }

    // Asked once: the answers to this and to inputIsConsole could only change if
    // standard output or input were replaced, which the program never does.
    bool outputIsScreen() override { return outputIsScreen_; }

    int readScreenWidth() override {
        if (posix::takeWidthNews()) width_ = readWidth();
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
        if (!inputIsTerminal_) return;
        if (const auto original = posix::takeGameMode()) {
            decoder_ = KeyDecoder(eraseByteOf(*original));
        }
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

    // Returns the news the signal handlers noted, if there is any; otherwise waits for
    // bytes from the terminal, or a signal, and feeds what came to the decoder. Every
    // round starts with the news, so a wait cut short by a signal only has to end.
    std::optional<Key> waitForBytes() {
        if (const auto news = posix::takeNews()) return news;
        const int wakeReader = posix::wakeReader();
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(STDIN_FILENO, &readable);
        if (wakeReader >= 0) FD_SET(wakeReader, &readable);
        timeval escapeWait{0, suseconds_t{escapeWaitMs} * 1000};
        const int ready = select(std::max(STDIN_FILENO, wakeReader) + 1, &readable, nullptr,
                                 nullptr, decoder_.pending() ? &escapeWait : nullptr);
        if (ready < 0) {
            if (errno == EINTR) return std::nullopt;  // the news, if any, is taken next round
            return endOfKeys();
        }
        if (ready == 0) {
            decoder_.timeOut();
            return std::nullopt;
        }
        // A terminal that hung up reads as ready too: the read then ends the input.
        if (FD_ISSET(STDIN_FILENO, &readable)) return readBytes();
        return std::nullopt;
    }

    std::optional<Key> readBytes() {
        std::array<unsigned char, 256> bytes{};
        const ssize_t got = ::read(STDIN_FILENO, bytes.data(), bytes.size());
        if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) {
            return std::nullopt;
        }
        if (got <= 0) return endOfKeys();
        for (ssize_t i = 0; i < got; ++i) decoder_.feed(bytes[static_cast<std::size_t>(i)]);
        return std::nullopt;
    }

    static Key endOfKeys() {
        posix::hangUpIfGone();
        return keyEndOfInput;
    }

    const bool outputIsScreen_ = isatty(STDOUT_FILENO) == 1;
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
