#!/usr/bin/env python3
"""What every Terminal owes (console/Terminal.hpp), tried on each platform's game.

The POSIX game runs in a pseudo-terminal (a tmux pane) and on pipes; the node game
(the web build's) on pipes, its page's terminal being tried in the browsers
(tests/web); the Windows game under Wine, in a tmux pane, where Wine gives it a
console, and on pipes. One case per operation:

- readKey: a key read, and the Esc key told from Alt with a key by the wait after a
  lone Esc;
- screenWidth: the width read at the start, and again after a resize;
- write, flush and send: every byte out whole and in order, through a pipe read a few
  bytes at a time, as the game's whole transcript read back by the game's rules;
- outputLost: an output that can never be written ends the game as a closed pipe
  does, also with endless input, and without spinning;
- readKey's wait: woken by a key and by a resize, and no processor time while nothing
  happens;
- takeKeys: the terminal's mode given back on every way out.

A platform that cannot show a case skips it and says why.

usage: terminal_contract.py {posix,node,wine} --game PATH [unittest options]
"""

import argparse
import os
import shlex
import signal
import subprocess
import sys
import unittest
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent / "e2e"))
sys.path.insert(0, str(HERE.parent / "support"))

import harness  # noqa: E402
import streams  # noqa: E402
import texts  # noqa: E402
from tmux import TmuxPane  # noqa: E402
from transcript import parse  # noqa: E402

TIMEOUT = 60  # seconds; Wine starts slowly on a loaded machine
YESES = 300  # answers of the stream case: several lives with meals, replays and ends
LINE = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcdefghijklmn"  # 50 bytes


# ================================ The platforms ================================

class Posix:
    """The Unix game: its console is a tmux pane (harness.TmuxTerminal)."""

    name = "posix"
    resizes = True
    # Each signal that ends the game, how it is sent, and what the shell then reports.
    ENDING_SIGNALS = [
        ("Ctrl+C", "C-c", 128 + signal.SIGINT),
        ("Ctrl+\\", "C-\\", 128 + signal.SIGQUIT),
        ("SIGTERM", signal.SIGTERM, 128 + signal.SIGTERM),
        ("SIGHUP", signal.SIGHUP, 128 + signal.SIGHUP),
        ("SIGQUIT", signal.SIGQUIT, 128 + signal.SIGQUIT),
    ]

    def __init__(self, game):
        self.game = game
        os.environ["ROACHLIFE_BIN"] = game  # for the harness

    def stream_command(self):
        return [self.game]

    def assert_broken_outputs_end_the_game(self, test):
        streams.assert_broken_outputs_end_the_game(test, [self.game], TIMEOUT)

    def console(self, width=80):
        return PosixConsole(width)

    def assert_mode_given_back(self, test):
        """The farewell, and each ending signal by its default action, in bash and dash;
        the signals under a plain sh that notes the mode (harness.ShGame), since bash
        puts back its own after a job that a signal ended."""
        for shell in harness.SHELLS:
            with test.subTest("the farewell", shell=shell), harness.shell_terminal(shell) as term:
                game = harness.TerminalGame(term)
                game.play_until("replay")
                game.answer("N")
                test.assertEqual(game.exit_status(), 0)
                before, after = game.modes()
                test.assertEqual(after, before, "the terminal's mode")
            for name, send, status in self.ENDING_SIGNALS:
                # A terminal each: a case that failed may have left its terminal raw.
                with test.subTest(name, shell=shell), harness.shell_terminal(shell) as term:
                    game = harness.ShGame(term, setup="ulimit -c 0;")
                    term.type("HALF", "Left")
                    harness.expect_line(term, "HALF", 3)
                    harness.send_signal(term, send)
                    got, before, after = game.result()
                    test.assertEqual(got, status)
                    test.assertEqual(after, before, "the terminal's mode")


class PosixConsole:
    def __init__(self, width):
        self.term = harness.TmuxTerminal(width=width)
        self.game = harness.TerminalGame(self.term, record=True)
        self.term.wait_for(lambda s: self.game.ask_of(s) == "pause", what="the first question")

    def close(self):
        self.term.close()

    def idle_use(self):
        return harness.idle_use(harness.game_pid(self.term))


class Node:
    name = "node"
    reason = "the node game reads a stream; its page's terminal is tried in the browsers"

    def __init__(self, game):
        self.game = game

    def stream_command(self):
        return ["node", self.game]

    def assert_broken_outputs_end_the_game(self, test):
        streams.assert_broken_outputs_end_the_game(test, self.stream_command(), TIMEOUT,
                                                   node=True)

    def console(self, width=80):
        raise unittest.SkipTest(self.reason)

    assert_mode_given_back = None  # its only terminal is the page's, which has no mode


class Wine:
    """The Windows game under Wine, whose console keeps its size when the terminal is
    resized. The console's input mode is read by the console launcher the game is
    started through (tests/windows/ConsoleLauncher.cpp, built beside it)."""

    name = "wine"
    resizes = False
    RUN = str(HERE.parent / "windows" / "wine-run.sh")

    def __init__(self, game):
        self.game = game
        self.launcher = os.path.join(os.path.dirname(game), "tests",
                                     "roachlife_console_launcher.exe")

    def assert_mode_given_back(self, test):
        for name, end in [("Ctrl+C", lambda console: console.term.send_keys("C-c")),
                          ("the farewell", WineConsole.play_to_the_farewell)]:
            with test.subTest(name):
                console = WineConsole(self, 80, ("--report-input-mode",))
                try:
                    end(console)
                    screen = console.term.wait_for(
                        lambda s: any(WineConsole.EXIT_MARK in row for row in s.rows),
                        what="the game to end")
                    test.assertTrue(any("[input mode kept]" in row for row in screen.rows),
                                    "expected the console's input mode kept:\n" + screen.dump())
                finally:
                    console.close()

    def stream_command(self):
        return [self.RUN, self.game]

    def assert_broken_outputs_end_the_game(self, test):
        # Wine's runtime has no size limit of a file nor a closed descriptor to show: a
        # full disk and a reader gone are the Windows errors that tell a lost output.
        for name, open_output in [("a full disk", lambda: open("/dev/full", "wb")),
                                  ("a reader gone", lambda: subprocess.PIPE)]:
            with test.subTest(name):
                output = open_output()
                if output != subprocess.PIPE:
                    test.addCleanup(output.close)
                game = subprocess.Popen(self.stream_command(), stdin=streams.endless_yes(test),
                                        stdout=output, stderr=subprocess.DEVNULL)
                if game.stdout:
                    test.assertEqual(game.stdout.read(len(texts.FIRST_DAY)), texts.FIRST_DAY)
                    game.stdout.close()
                status, _ = streams.wait_with_usage(game, TIMEOUT)
                test.assertEqual(status, 0, "the exit status")

    def console(self, width=80):
        return WineConsole(self, width)


class WineConsole:
    EXIT_MARK = "[exit "

    def __init__(self, platform, width, launcher_options=()):
        """launcher_options: the game is started through the console launcher with these."""
        command = [platform.RUN, platform.game]
        if launcher_options:
            command[1:1] = [platform.launcher, *launcher_options]
        self.term = TmuxPane("trap : INT; %s; echo \"%s$?]\"; sleep 600"
                             % (shlex.join(command), self.EXIT_MARK), width, 24,
                             session="game", timeout=TIMEOUT)
        self.term.wait_for(lambda s: harness.TerminalGame.ask_of(s) == "pause",
                           what="the first question")

    def play_to_the_farewell(self):
        """Return at every question (no to every food) until the replay question, then N."""
        while True:
            screen = self.term.wait_for(lambda s: harness.TerminalGame.ask_of(s) is not None,
                                        what="the next question")
            if harness.TerminalGame.ask_of(screen) == "replay":
                self.term.send_keys("N", "Enter")
                return
            self.term.send_keys("Enter")
            self.term.wait_for(lambda s: s.rows != screen.rows, what="the answer taken")

    def close(self):
        self.term.close()

    def idle_use(self):
        return harness.idle_use(harness.game_pid(self.term, "roachlife.exe"))


PLATFORMS = {platform.name: platform for platform in (Posix, Node, Wine)}
PLATFORM = None  # the one under test, from the command line


# ================================== The cases ==================================

class ConsoleCase(unittest.TestCase):
    def console(self, width=80):
        """The platform's game in a console width columns wide, at its first question."""
        console = PLATFORM.console(width)
        self.addCleanup(console.close)
        return console


class KeyReadTest(ConsoleCase):
    def test_a_key_read_and_the_esc_wait(self):
        term = self.console().term
        term.send_text("AB")
        harness.expect_line(term, "AB", 2)
        # Alt with a key is ESC and the key in one write; nothing that the editor knows.
        term.send_keys("M-x")
        term.send_text("C")
        harness.expect_line(term, "ABC", 3)
        # A lone Esc, once its wait for the rest of a sequence is over, clears the line.
        term.send_keys("Escape")
        harness.expect_line(term, "", 0)
        term.send_text("D")
        harness.expect_line(term, "D", 1)


class WidthTest(ConsoleCase):
    def test_the_width_read_and_read_again_after_a_resize(self):
        term = self.console(width=40).term
        term.send_text(LINE)
        screen = harness.expect_line(term, LINE, len(LINE))
        self.assertEqual(screen.rows[screen.cursor[1] - 1], ("? " + LINE)[:40], screen.dump())
        if not PLATFORM.resizes:
            self.skipTest("Wine's console keeps its size when the terminal is resized")
        harness.resize_and_wait_for_paints(term, 30, paints=2)
        screen = harness.expect_line(term, LINE, len(LINE))
        self.assertEqual(screen.rows[screen.cursor[1] - 1], ("? " + LINE)[:30], screen.dump())


class WaitTest(ConsoleCase):
    def test_the_wait_wakes_for_a_key_and_takes_no_processor_time(self):
        console = self.console()
        self.assertEqual(console.idle_use(), (0, 0), "processor ticks and wake-ups at a prompt")
        console.term.send_text("X")
        harness.expect_line(console.term, "X", 1)
        self.assertEqual(console.idle_use(), (0, 0), "processor ticks and wake-ups after a key")
        if not PLATFORM.resizes:
            self.skipTest("Wine's console keeps its size when the terminal is resized")
        harness.resize_and_wait_for_paints(console.term, 60, paints=2)
        harness.expect_line(console.term, "X", 1)
        self.assertEqual(console.idle_use(), (0, 0), "processor ticks and wake-ups after a resize")


class ModeTest(unittest.TestCase):
    def test_the_mode_is_given_back_on_every_way_out(self):
        if PLATFORM.assert_mode_given_back is None:
            self.skipTest("the node game reads a stream, and its page's terminal has no mode")
        PLATFORM.assert_mode_given_back(self)


class StreamTest(unittest.TestCase):
    def test_writes_go_out_whole_and_in_order(self):
        game = subprocess.Popen(PLATFORM.stream_command(), stdin=subprocess.PIPE,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        game.stdin.write(b"Y\n" * YESES)
        game.stdin.close()
        output = b""
        while chunk := os.read(game.stdout.fileno(), 7):  # a slow reader
            output += chunk
        game.stdout.close()
        self.assertEqual(game.wait(TIMEOUT), 0, "the exit status")
        self.assertEqual(game.stderr.read(), b"")
        game.stderr.close()
        # Every line whole and in the order of the rules, and every answer taken: the
        # asks after the last are answered by the end of the input.
        self.assertGreater(len(parse(output).asks()), YESES)

    def test_an_output_that_can_never_be_written_is_lost(self):
        PLATFORM.assert_broken_outputs_end_the_game(self)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("platform", choices=sorted(PLATFORMS))
    parser.add_argument("--game", required=True, help="the game of that platform")
    options, rest = parser.parse_known_args()
    if not os.path.isfile(options.game):
        parser.error("--game: not a file: %s" % options.game)
    global PLATFORM
    PLATFORM = PLATFORMS[options.platform](os.path.abspath(options.game))
    unittest.main(argv=[sys.argv[0], *rest])


if __name__ == "__main__":
    main()
