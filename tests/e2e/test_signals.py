"""Signals, stops and resizes while the game waits for a typed line in a real terminal.

The terminal's mode is read where nobody else can have put it back (harness.ShGame),
and a stop sent to the game alone is checked by reading the terminal's mode from
outside. The tests run under an interactive dash as well as bash: dash does job
control too, but restores no mode of its own. The signals that end the game are cases
of the terminals' contract (tests/contract/terminal_contract.py).
"""

import os
import shlex
import signal
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from harness import (  # noqa: E402
    CLEAR, SHELLS, ShGame, TerminalGame, TmuxTerminal, expect_line, game_binary, game_pid,
    is_raw, resize_and_wait_for_paints, send_signal, shell_terminal, tty_mode,
)
from processes import process_state  # noqa: E402
from texts import ATE_PREFIXES  # noqa: E402


def limit_descriptors(term, count):
    """From now on the pane's `roachlife` starts the game with room for count open
    descriptors only."""
    term.replace_game(lambda game: "#!/bin/sh\nulimit -n %d\nexec %s\n"
                      % (count, shlex.quote(game)))


def sanitized(binary):
    """True for a build with the sanitizers, which need descriptors of their own: their
    check that memory can be read goes through a pipe."""
    with open(binary, "rb") as f:
        return b"__ubsan_handle" in f.read()


class HangUpTest(unittest.TestCase):
    """A terminal that goes away (its pane closed) is a hang-up: the game ends as SIGHUP
    ends it, whether the signal reaches it or only the end of its keys does: only the
    session's leader is sure to be sent SIGHUP. The pane is closed a few times in each
    shell, as the two came in either order."""

    TRIES = 15

    def test_closing_the_pane_ends_the_game_by_sighup(self):
        for shell in SHELLS:
            for attempt in range(self.TRIES):
                with self.subTest(shell=shell, attempt=attempt), shell_terminal(shell) as term:
                    # sh notes the hang-up and goes on, to write the game's status.
                    game = ShGame(term, setup="trap : HUP;")
                    term.tmux("kill-pane", "-t", term.target)
                    term.wait_until(lambda: os.path.exists(game.status_file) and
                                    os.path.getsize(game.status_file), "the game's status")
                    self.assertEqual(int(game.read(game.status_file)), 128 + signal.SIGHUP)


class IgnoredSignalsTest(unittest.TestCase):
    """A signal that the game was started with ignored (`trap ''`, nohup) stays
    ignored, as in any Unix program: the game plays on, and another signal still
    ends it with the mode given back."""

    # (name, how the signal is sent, its name for trap, the signal that then ends it)
    CASES = [
        ("Ctrl+C", "C-c", "INT", signal.SIGTERM),
        ("Ctrl+\\", "C-\\", "QUIT", signal.SIGTERM),
        ("Ctrl+Z", "C-z", "TSTP", signal.SIGTERM),
        ("SIGTERM", signal.SIGTERM, "TERM", signal.SIGHUP),
        ("SIGHUP", signal.SIGHUP, "HUP", signal.SIGTERM),
    ]

    def test_ignored_signals_change_nothing(self):
        for shell in SHELLS:
            for name, send, trapped, ending in self.CASES:
                with self.subTest(name, shell=shell), shell_terminal(shell) as term:
                    game = ShGame(term, setup="trap '' %s;" % trapped)
                    term.type("AB")
                    expect_line(term, "AB", 2)
                    send_signal(term, send)
                    term.type("C")
                    expect_line(term, "ABC", 3)
                    self.assertNotEqual(process_state(game_pid(term)), "T", "the game stopped")
                    os.kill(game_pid(term), ending)
                    got, before, after = game.result()
                    self.assertEqual(got, 128 + ending)
                    self.assertEqual(after, before, "the terminal's mode")


class StopTest(unittest.TestCase):
    def test_stop_gives_the_mode_back_and_continue_takes_it_again(self):
        for shell in SHELLS:
            with self.subTest(shell=shell), shell_terminal(shell) as term:
                game = ShGame(term)
                term.type("AB")
                expect_line(term, "AB", 2)
                pid = game_pid(term)
                os.kill(pid, signal.SIGTSTP)
                term.wait_until(lambda: process_state(pid) == "T", "the game to stop")
                self.assertEqual(tty_mode(term), game.read(game.before))
                os.kill(pid, signal.SIGCONT)
                term.wait_until(lambda: is_raw(term), "the game's mode again")
                term.type("C")
                expect_line(term, "ABC", 3)
                term.send_keys("C-c")
                status, before, after = game.result()
                self.assertEqual((status, after), (128 + signal.SIGINT, before))

    def test_stopped_from_the_shell_then_fg_keeps_the_line(self):
        # SIGSTOP cannot be caught: only the shell puts the terminal's mode back (bash
        # does, dash does not), and the game must take its own again when it goes on.
        # With no descriptor left for its wake-up pipe (ulimit -n 4) the game must still
        # redraw the line.
        # Continued in the background first (bg), it must leave the mode to the shell
        # and take it, and paint its screen, only at fg.
        cases = [("bash", "Ctrl+Z", "C-z", None, ()),
                 ("bash", "SIGSTOP", signal.SIGSTOP, None, ()),
                 ("dash", "Ctrl+Z", "C-z", None, ())]
        cases += [(shell, "Ctrl+Z, 4 descriptors", "C-z", 4, ()) for shell in SHELLS]
        cases += [(shell, "Ctrl+Z, bg", "C-z", None, ("bg",)) for shell in SHELLS]
        with_sanitizers = sanitized(game_binary())
        for shell, name, stop, descriptors, between in cases:
            with self.subTest(name, shell=shell):
                if descriptors and with_sanitizers:
                    self.skipTest("the sanitizers need more than %d descriptors" % descriptors)
                with shell_terminal(shell) as term:
                    if descriptors:
                        limit_descriptors(term, descriptors)
                    self.stop_and_fg(term, stop, between)

    def stop_and_fg(self, term, stop, between):
        """Stops the game, runs the commands between in the shell, then fg."""
        game = TerminalGame(term)
        game.play_until("food")
        # "YX" with the cursor on X: only the line and the position both kept make
        # Delete leave the answer Y.
        term.type("YX", "Left")
        expect_line(term, "YX", 1)
        send_signal(term, stop)
        wait_for_the_stop(term)
        for command in ("", *between):
            # The shell's mode, not the game's, while the game is stopped or in the
            # background (dash, with no line editor of its own, shows what it finds).
            term.shell("%s stty -g >mode" % (command + ";" if command else ""))
            with open(term.path("mode")) as mode, open(game.before) as before:
                self.assertEqual(mode.read(), before.read(), "after %r" % (command or stop))

        term.send_text("fg")
        term.send_keys("Enter")
        screen = expect_line(term, "YX", 1)
        # The game paints its screen again: the shell's lines are gone.
        self.assertFalse([row for row in screen.rows if "Stopped" in row], screen.dump())
        term.wait_until(lambda: is_raw(term), "the game's mode again")
        term.send_keys("DC")
        expect_line(term, "Y", 1)
        term.send_keys("Enter")
        term.wait_for(lambda s: any(row.startswith(ATE_PREFIXES) for row in s.rows),
                      what="the game to take the answer Y")
        term.send_keys("C-c")
        term.wait_for(lambda s: s.cursor_row() == term.PROMPT.rstrip(),
                      what="the shell's prompt after the game")
        screen = term.shell('echo "EXIT=$?"')
        self.assertIn("EXIT=%d" % (128 + signal.SIGINT), screen.rows, screen.dump())


def wait_for_the_stop(term):
    term.wait_for(lambda s: "Stopped" in s.text and s.cursor_row() == term.PROMPT.rstrip(),
                  what="the shell to report the stopped game")


def has_ended(pid):
    try:
        return process_state(pid) == "Z"
    except ProcessLookupError:
        return True


class BackgroundTest(unittest.TestCase):
    """A game stopped, or continued in the background, ends by the signal that a
    shell's kill sends it there, and leaves the terminal's mode as the shell had it."""

    # (shell, its commands after Ctrl+Z). bash continues a stopped job that it signals;
    # dash sends the signal alone, which a stopped game takes when bg continues it. (In
    # the background the game may stop again at any time, as any reader there does,
    # when the keys typed for the shell wake it.)
    CASES = [
        ("bash", ("kill %1",)),
        ("bash", ("bg", "kill %1")),
        ("dash", ("kill %1", "bg")),
    ]

    def test_kill_after_a_stop_ends_the_game(self):
        for shell, commands in self.CASES:
            with self.subTest(", ".join(commands), shell=shell), shell_terminal(shell) as term:
                game = TerminalGame(term)
                game.next_ask()
                pid = game_pid(term)
                term.send_keys("C-z")
                wait_for_the_stop(term)
                for command in commands:
                    term.shell(command)
                term.wait_until(lambda: has_ended(pid), "the game to end after %s"
                                % ", ".join(commands))
                term.shell("stty -g >after")
                with open(term.path("after")) as after, open(game.before) as before:
                    self.assertEqual(after.read(), before.read(), "the terminal's mode")


class ResizeTest(unittest.TestCase):
    def test_a_resize_during_an_ask_takes_the_new_width(self):
        line = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcdefghijklmn"  # 50 bytes
        hashed = line[:30] + "#" + line[30:]
        with TmuxTerminal(width=80) as term:
            TerminalGame(term, record=True).next_ask()
            term.type(line)
            expect_line(term, line, 50)
            paints = term.wait_recorded(line.encode()).count(CLEAR)
            # (keys, the line then, the position then); the window is resized first
            # whenever a step names a width.
            steps = [
                (20, [], line, 50),
                (None, ["Up"], line, 30),
                (None, ["Up", "Up"], line, 10),
                (None, ["Down", "#"], hashed, 31),
                (33, ["Down"], hashed, 31),  # 31 + 33 is past the end
                (None, ["Up", "Home", "Down"], hashed, 33),
                (11, ["End", "Up", "BSpace"], hashed[:39] + hashed[40:], 39),
            ]
            for width, keys, shown, position in steps:
                with self.subTest(width=width, keys=keys):
                    if width:
                        # tmux reflows its rows at once but tells the game a little
                        # later; keys must wait until the game has painted its screen
                        # again.
                        paints += 1
                        resize_and_wait_for_paints(term, width, paints)
                    term.type(*keys)
                    expect_line(term, shown, position)


if __name__ == "__main__":
    unittest.main()
