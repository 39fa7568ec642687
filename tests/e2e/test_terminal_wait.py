"""The wait for keys in a real terminal, also where poll() takes no terminals.

macOS's poll() does not support devices: for a terminal it answers POLLNVAL at once.
Here a shim preloaded into the game (poll_like_macos.so, built with the tests;
ROACHLIFE_POLL_SHIM names it) makes poll() answer so for every terminal. With it, as
with Linux's own poll(), the game shows its first screen, echoes keys, takes the Esc
key (whose wait for more bytes times out) and a resize (news from a signal), plays to
the second morning, and while it waits at a prompt uses no processor time and is not
woken at all.

A wait on a descriptor from FD_SETSIZE on is not possible with select(): the game
started with every descriptor below it taken goes without its wake-up pipe, and still
plays and paints its screen again after a resize.
"""

import os
import resource
import sys
import unittest
from pathlib import Path

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from harness import (  # noqa: E402
    TerminalGame, TmuxTerminal, expect_line, game_binary, game_pid, idle_use,
    resize_and_wait_for_paints,
)
from processes import process_state  # noqa: E402
from transcript import parse_morning  # noqa: E402
from texts import FIRST_DAY  # noqa: E402

FIRST_DAY_ROWS = tuple(FIRST_DAY.decode().split("\r\n")[:-1]) + ("?",)
FD_SETSIZE = 1024  # glibc's, on every Linux


def poll_shim():
    """The shim's path: ROACHLIFE_POLL_SHIM, or the one built next to the game."""
    path = os.environ.get("ROACHLIFE_POLL_SHIM") or str(
        Path(game_binary()).parent / "tests" / "poll_like_macos.so")
    if not os.path.exists(path):
        raise RuntimeError("%s is not built; set ROACHLIFE_POLL_SHIM to the shim" % path)
    return path


def macos_poll():
    """The game's environment for poll() as on macOS. A sanitizer build wants its
    runtime loaded first; the shim comes first here, and that is harmless."""
    return {"LD_PRELOAD": poll_shim(), "ASAN_OPTIONS": "verify_asan_link_order=0"}


def take_descriptors_below_fd_setsize(term):
    """From now on the pane's `roachlife` starts the game with descriptors 3 to
    FD_SETSIZE - 1 open on /dev/null."""
    term.replace_game(lambda game: (
        "#!%s\n"
        "import os, resource\n"
        "resource.setrlimit(resource.RLIMIT_NOFILE, (%d, %d))\n"
        "null = os.open('/dev/null', os.O_RDONLY)\n"
        "os.set_inheritable(null, True)\n"
        "for fd in range(null + 1, %d):\n"
        "    os.dup2(null, fd)\n"
        "os.execv(%r, [%r])\n"
        % (sys.executable, FD_SETSIZE + 16, resource.getrlimit(resource.RLIMIT_NOFILE)[1],
           FD_SETSIZE, game, game)))


class WaitForKeysTest(unittest.TestCase):
    def assert_idle(self, term, pid, where):
        # Asleep within a moment of its screen showing; a game that spins never is.
        term.wait_until(lambda: process_state(pid) == "S", "the game to sleep %s" % where,
                        timeout=2)
        ticks, wakeups = idle_use(pid)
        self.assertEqual((ticks, wakeups), (0, 0),
                         "processor ticks and wake-ups of the game waiting %s" % where)

    def test_first_screen_keys_and_idle_waits(self):
        # With Linux's own poll() this is a case of the terminals' contract
        # (tests/contract/terminal_contract.py).
        for name, env in [("poll as on macOS", macos_poll())]:
            with self.subTest(name), TmuxTerminal() as term:
                game = TerminalGame(term, env=env, record=True)
                asked, screen = game.next_ask()
                self.assertEqual((asked, screen.rows[:len(FIRST_DAY_ROWS)]),
                                 ("pause", FIRST_DAY_ROWS), screen.dump())
                pid = game_pid(term)
                self.assert_idle(term, pid, "at its first prompt")

                term.type("AB")
                expect_line(term, "AB", 2)
                term.type("Escape", "CD", "Left")  # type() waits for the Esc to be taken
                expect_line(term, "CD", 1)
                resize_and_wait_for_paints(term, 60, paints=2)
                expect_line(term, "CD", 1)
                term.type("X")
                expect_line(term, "CXD", 2)
                self.assert_idle(term, pid, "with a line typed")

                game.answer()
                asked, screen = game.next_ask()
                morning = parse_morning(screen.text)
                self.assertEqual(morning and morning.trips, 1, screen.dump())
                term.send_keys("C-c")
                self.assertEqual(game.exit_status(), 130)
                before, after = game.modes()
                self.assertEqual(after, before, "the terminal's mode")


class DescriptorsFromFdSetSizeTest(unittest.TestCase):
    def test_no_descriptor_below_fd_setsize_left_for_the_wake_up_pipe(self):
        if resource.getrlimit(resource.RLIMIT_NOFILE)[1] < FD_SETSIZE + 16:
            self.skipTest("room for fewer than %d descriptors" % (FD_SETSIZE + 16))
        for name, env in [("poll as on Linux", {}), ("poll as on macOS", macos_poll())]:
            with self.subTest(name), TmuxTerminal() as term:
                take_descriptors_below_fd_setsize(term)
                game = TerminalGame(term, env=env, record=True)
                game.next_ask()
                pid = game_pid(term)
                open_fds = [int(fd) for fd in os.listdir("/proc/%d/fd" % pid)]
                self.assertIn(FD_SETSIZE - 1, open_fds)
                # No descriptor from FD_SETSIZE on: one there cannot go in an fd_set.
                self.assertEqual([fd for fd in open_fds if fd >= FD_SETSIZE], [])
                term.type("AB")
                expect_line(term, "AB", 2)
                resize_and_wait_for_paints(term, 50, paints=2)
                expect_line(term, "AB", 2)
                term.type("C")
                expect_line(term, "ABC", 3)
                game.answer()
                asked, screen = game.next_ask()
                self.assertEqual(parse_morning(screen.text).trips, 1, screen.dump())
                term.send_keys("C-c")
                self.assertEqual(game.exit_status(), 130)


if __name__ == "__main__":
    unittest.main()
