// Preloaded into the game (LD_PRELOAD) by tests/e2e/test_terminal_wait.py: poll()
// answers as macOS's does, whose poll takes no devices. Every terminal among the
// descriptors is marked POLLNVAL at once, without waiting; the others are polled, also
// without waiting, so that a call with a terminal in it never blocks.

#include <dlfcn.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <vector>

namespace {

using Poll = int (*)(pollfd*, nfds_t, int);

bool isTerminal(int fd) {
    const int savedErrno = errno;
    const bool terminal = fd >= 0 && isatty(fd) == 1;
    errno = savedErrno;
    return terminal;
}

}  // namespace

// glibc's header gives the parameters reserved names.
// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name)
extern "C" int poll(pollfd* fds, nfds_t count, int timeout) {
    static const auto systemPoll = reinterpret_cast<Poll>(dlsym(RTLD_NEXT, "poll"));
    std::vector<pollfd> others(fds, fds + count);
    int terminals = 0;
    for (pollfd& entry : others) {
        if (isTerminal(entry.fd)) {
            entry.fd = -1;  // passed over by poll, its revents set to 0
            ++terminals;
        }
    }
    if (terminals == 0) return systemPoll(fds, count, timeout);
    const int ready = systemPoll(others.data(), count, 0);
    if (ready < 0) return ready;
    for (nfds_t i = 0; i < count; ++i) {
        const bool terminal = others[i].fd < 0 && fds[i].fd >= 0;
        fds[i].revents = terminal ? static_cast<short>(POLLNVAL) : others[i].revents;
    }
    return ready + terminals;
}

// glibc's checked variant, called in place of poll where _FORTIFY_SOURCE is on; the
// name is glibc's.
// NOLINTNEXTLINE(bugprone-reserved-identifier, readability-identifier-naming)
extern "C" int __poll_chk(pollfd* fds, nfds_t count, int timeout, std::size_t) {
    return poll(fds, count, timeout);
}
