"""Signals that race the game's way out, tried a few hundred times each.

A continue (SIGCONT) makes the game take its terminal mode again; one that comes while
the game is on its way out, after it has given the mode back, must not. The game runs
under an interactive dash on a pseudo-terminal of the test's own: dash does job control
(the game is the foreground job) but, unlike bash, never puts the terminal's mode back
itself, so a game that leaves it raw leaves the shell without echo. After every try the
terminal's mode, as `stty -g` prints it, must be the one it had before the game started.

The continues come from a pidfd, so that none can reach another process that takes the
game's pid once it has gone.
"""

import os
import select
import shlex
import signal
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from harness import DEFAULT_TIMEOUT, game_binary  # noqa: E402
from texts import FAREWELL, REPLAY_QUESTION  # noqa: E402
import ptyshell  # noqa: E402

TRIES = 300  # per case; a game that takes its mode again lost 20 to 294 of them

PROMPT_AFTER = b"\n? "  # the editor's prompt at the start of a row
REPLAY_SHOWN = REPLAY_QUESTION.encode()
FAREWELL_SHOWN = FAREWELL.encode()
FLOOD_BEFORE_TERM = 20  # continues sent before the SIGTERM in the middle of a flood
# Seconds between two continues of a flood through the normal end: room for the game
# to get on to its end rather than only redraw. Amid a SIGTERM they come back to back.
END_FLOOD_GAP = 20e-6


def sanitizer_options():
    """The sanitizers' settings of the test's environment, for a sanitizer build, with
    the leak check at exit turned off: it stops every thread of the game with ptrace,
    and a continue cancels that stop, so under a flood of continues it waits forever."""
    options = {name: os.environ[name] for name in ("ASAN_OPTIONS", "UBSAN_OPTIONS")
               if name in os.environ}
    options["ASAN_OPTIONS"] = ":".join(filter(None, [options.get("ASAN_OPTIONS"),
                                                     "detect_leaks=0"]))
    return options


class DashOnPty(ptyshell.ShellOnPty):
    """An interactive dash on a pseudo-terminal of the test's own (ptyshell.py)."""

    def __init__(self):
        super().__init__("dash", sanitizer_options())

    def start_game(self):
        """Starts the game from the shell; returns a pidfd of it, once it waits at its
        first ask."""
        self.seen = b""
        os.write(self.master, shlex.quote(os.path.abspath(game_binary())).encode() + b"\n")
        self.read_until(lambda: self.seen.endswith(PROMPT_AFTER), "the game's first ask")
        return os.pidfd_open(os.tcgetpgrp(self.master))  # a job of its own

    def answer_until_replay(self):
        """Presses Return at every ask (a no to every food) until the replay question."""
        answered = 1
        os.write(self.master, b"\r")
        while True:
            self.read_until(lambda: self.seen.count(PROMPT_AFTER) > answered, "the next ask")
            if REPLAY_SHOWN in self.seen:
                return
            answered += 1
            os.write(self.master, b"\r")

    def flood_until_gone(self, game, gap, count=None):
        """Sends continues to the game, one every gap seconds, until the game has ended
        (or count have gone), reading the terminal so that the game never blocks on it."""
        sent = 0
        due = time.perf_counter()
        deadline = time.monotonic() + DEFAULT_TIMEOUT
        while not select.select([game], [], [], 0)[0] and sent != count:
            if time.monotonic() > deadline:
                raise AssertionError("the game did not end within %.0f s of continues; the "
                                     "terminal shows:\n%r" % (DEFAULT_TIMEOUT, self.seen[-400:]))
            if time.perf_counter() >= due:
                send(game, signal.SIGCONT)
                sent += 1
                due = time.perf_counter() + gap
            self.read_some(0)

    def wait_gone(self, game):
        """Waits until the game has ended and the shell shows its prompt again."""
        self.read_until(lambda: select.select([game], [], [], 0)[0], "the game to end")
        os.close(game)
        self.read_until(lambda: self.seen.endswith(ptyshell.SHELL_PROMPT), "the shell's prompt")


def send(game, signal_number):
    """Sends a signal to the game, if it has not ended yet."""
    try:
        signal.pidfd_send_signal(game, signal_number)
    except ProcessLookupError:
        pass


# ================================ The ways out ================================
# Each plays one game to its end in the shell and sends the continues on the way.

def continue_as_farewell_shows(shell):
    game = shell.start_game()
    shell.answer_until_replay()
    os.write(shell.master, b"\r")
    shell.read_until(lambda: FAREWELL_SHOWN in shell.seen, "the farewell")
    send(game, signal.SIGCONT)
    shell.wait_gone(game)


def flood_through_the_end(shell):
    game = shell.start_game()
    shell.answer_until_replay()
    os.write(shell.master, b"\r")
    shell.flood_until_gone(game, END_FLOOD_GAP)
    shell.wait_gone(game)


def sigterm_amid_a_flood(shell):
    game = shell.start_game()
    shell.flood_until_gone(game, 0, FLOOD_BEFORE_TERM)
    send(game, signal.SIGTERM)
    shell.flood_until_gone(game, 0)
    shell.wait_gone(game)


class ContinueWhileEndingTest(unittest.TestCase):
    """However the continues fall, a game that has ended leaves the terminal's mode as
    it found it."""

    CASES = [
        ("a continue as the farewell shows", continue_as_farewell_shows),
        ("continues through the normal end", flood_through_the_end),
        ("SIGTERM amid continues", sigterm_amid_a_flood),
    ]

    def test_the_mode_stays_given_back(self):
        for name, way_out in self.CASES:
            with self.subTest(name):
                shell = DashOnPty()
                self.addCleanup(shell.close)
                raw = 0
                for _ in range(TRIES):
                    way_out(shell)
                    raw += shell.mode_changed()
                self.assertEqual(raw, 0, "the terminal was left in the game's mode after "
                                 "%d of %d games" % (raw, TRIES))


if __name__ == "__main__":
    unittest.main()
