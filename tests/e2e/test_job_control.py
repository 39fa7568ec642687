"""Ctrl+Z, fg, bg and kill %1, repeated, under the parents a game is started from.

A wrapper that stops or ends with the game (`sh -c 'roachlife; true'`, `make -s play`)
lets the shell take the terminal back before the game's own handler has run; a parent
that ignores SIGTTOU lets a change of the terminal's mode through from the background.
Either way the shell must get its own mode back and `fg` must resume the game. Each
case runs in an interactive bash and dash on a pseudo-terminal of the test's own
(ptyshell.py), the cases side by side, and compares the shell's `stty -g` before the
game, while it is stopped or in the background, and after it has ended. The races
these tests catch came at 5 to 30 % of the tries.
"""

import concurrent.futures
import os
import shlex
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from harness import game_binary  # noqa: E402
from processes import process_state  # noqa: E402
import ptyshell  # noqa: E402

TRIES = 100  # per case
PROMPT_AFTER = b"\n? "  # the editor's prompt at the start of a row
CTRL_Z, CTRL_C = b"\x1a", b"\x03"

# How each case starts the game: its name and the command line, GAME standing for the
# game's path.
LAUNCHERS = [
    ("directly", "GAME"),
    ("in a pipeline", "GAME | cat"),
    ("under sh -c", "sh -c 'GAME; true'"),
    ("under make -s play", "make -s -f Makefile play"),
]
IGNORING_SIGTTOU = ("under a parent that ignores SIGTTOU", "sh -c \"trap '' TTOU; GAME; true\"")


def command_line(launcher):
    return launcher.replace("GAME", shlex.quote(os.path.abspath(game_binary())))


def game_in(pgrp):
    """The pid of the game in the terminal's foreground process group pgrp."""
    game = os.path.realpath(game_binary())
    for entry in filter(str.isdigit, os.listdir("/proc")):
        try:
            if os.readlink("/proc/%s/exe" % entry) != game:
                continue
            with open("/proc/%s/stat" % entry) as f:
                stat = f.read()
        except OSError:
            continue
        if int(stat[stat.rindex(")") + 2:].split()[2]) == pgrp:
            return int(entry)
    raise AssertionError("expected %s in process group %d" % (game, pgrp))


def has_ended(pid):
    try:
        return process_state(pid) == "Z"
    except OSError:  # gone
        return True


class GameShell(ptyshell.ShellOnPty):
    """A shell on a pseudo-terminal that starts the game and notes its own mode."""

    def __init__(self, shell):
        super().__init__(shell)
        with open(self.path("Makefile"), "w") as f:
            f.write("play:\n\t%s\n" % shlex.quote(os.path.abspath(game_binary())))

    def start(self, launcher):
        """Notes the shell's mode, starts the game, and returns its pid once it waits
        at its first ask."""
        self.run("stty -g >before")
        self.seen = b""
        self.type(command_line(launcher).encode() + b"\n")
        self.read_until(lambda: self.seen.endswith(PROMPT_AFTER), "the game's first ask")
        return game_in(os.tcgetpgrp(self.master))

    def shell_mode_kept(self, when):
        """Fails unless the shell's mode, as its stty -g prints it, is the one noted
        before the game."""
        self.run("stty -g >now")
        before, now = self.read("before"), self.read("now")
        if now != before:
            self.stty(before)  # for the next try
            raise AssertionError("expected the shell's mode %s as before the game, %s; saw %s"
                                 % (when, before, now))

    def stop(self, game):
        """Ctrl+Z. Under a wrapper the shell's prompt may come back before the game has
        stopped, and a person's next command is not that quick: it waits for both."""
        self.seen = b""
        self.type(CTRL_Z)
        self.read_until(lambda: self.seen.endswith(ptyshell.SHELL_PROMPT),
                        "the shell's prompt after Ctrl+Z")
        self.read_until(lambda: process_state(game) == "T", "the game to stop")

    def fg_resumes(self, game):
        """fg, then Return: the game must take it and ask its next question."""
        self.type(b"fg\n")
        self.read_until(lambda: process_state(game) != "T", "fg to continue the game")
        self.seen = b""
        self.type(b"\r")
        self.read_until(lambda: PROMPT_AFTER in self.seen, "the game's next ask after fg")

    def end_by(self, key, game):
        self.seen = b""
        self.type(key)
        self.read_until(lambda: has_ended(game), "the game to end")
        self.read_until(lambda: self.seen.endswith(ptyshell.SHELL_PROMPT),
                        "the shell's prompt after the game")


def stop_and_fg(term, launcher):
    game = term.start(launcher)
    term.stop(game)
    term.shell_mode_kept("while the game is stopped")
    term.fg_resumes(game)
    term.end_by(CTRL_C, game)
    term.shell_mode_kept("after the game")


def bg_and_kill(term, launcher):
    game = term.start(launcher)
    term.stop(game)
    term.run("bg")
    term.shell_mode_kept("while the game is in the background")
    # bash continues the job it sends a signal to; dash sends the signal alone, which a
    # game stopped again in the background (SIGTTOU) takes at the continue.
    term.run("kill %1; kill -s CONT %1 2>/dev/null")
    term.read_until(lambda: has_ended(game), "the game to end after kill %1")
    # On a busy machine the wrapper may outlive the game by a moment, and a shell that
    # has not seen the whole job end yet gives the next game another number than %1.
    term.run("wait")
    term.shell_mode_kept("after the game")


def repeat(shell, way, launcher):
    """Plays the way TRIES times in one shell; the first failure, or None."""
    term = GameShell(shell)
    try:
        for attempt in range(1, TRIES + 1):
            try:
                way(term, launcher)
            except (AssertionError, OSError) as failure:
                return "try %d of %d: %s" % (attempt, TRIES, failure)
        return None
    finally:
        term.close()


class JobControlTest(unittest.TestCase):
    def run_side_by_side(self, way, launchers):
        cases = [(shell, name, launcher) for shell in ptyshell.SHELLS
                 for name, launcher in launchers]
        with concurrent.futures.ThreadPoolExecutor(len(cases)) as pool:
            results = pool.map(lambda case: repeat(case[0], way, case[2]), cases)
            for (shell, name, _), failure in zip(cases, results):
                with self.subTest(name, shell=shell):
                    self.assertIsNone(failure)

    def test_ctrl_z_gives_the_shell_its_mode_and_fg_resumes(self):
        self.run_side_by_side(stop_and_fg, LAUNCHERS + [IGNORING_SIGTTOU])

    def test_a_game_in_the_background_leaves_the_terminal_alone(self):
        self.run_side_by_side(bg_and_kill, [LAUNCHERS[2], IGNORING_SIGTTOU])


if __name__ == "__main__":
    unittest.main()
