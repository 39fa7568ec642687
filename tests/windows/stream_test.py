#!/usr/bin/env python3
"""Stream tests of the Windows game (under Wine, or on Windows): the bytes it writes to
a pipe or a file for given input, side by side with the Unix game on the same input
where one is given.

Each run seeds itself from the clock, so the places and foods of days 2 on differ from
run to run. With every food declined nothing else depends on the draws: the first day,
the colony, the hunger, the trip counts, the order of the lines, the end-of-life report
and the farewell are the same on every run. Both games' output is read by the rules
(tests/support/transcript.py) as such lives, byte for byte but for the draws. What
every platform's game owes, a lost output among it, is tried by
tests/contract/terminal_contract.py.

usage: stream_test.py --game build/windows/roachlife.exe
                      [--reference build/windows/host/roachlife] [tests ...]
"""

import argparse
import os
import subprocess
import time
import unittest

import runner
from runner import WINDOWS_RUN
import texts  # noqa: E402 (runner puts tests/support on the path)
from pipegame import PipeGame  # noqa: E402
from transcript import assert_declining_lives  # noqa: E402

RUN_TIMEOUT = 60

PAUSE = texts.line(texts.PAUSE)
FIRST_DAY = texts.FIRST_DAY


# ---------------------------------------------------------------- running the games


class Games:
    def __init__(self, game, reference):
        self.windows = [*WINDOWS_RUN, game]
        self.unix = [reference] if reference else None

    def both(self):
        """Each game to test, named: the Windows game, and the Unix game if given."""
        return (("windows", self.windows),) + ((("unix", self.unix),) if self.unix else ())


GAMES = None  # the games to test, from the command line
SCRATCH = None  # a directory for the files of the tests


def run_with_input(command, data, args=()):
    """Runs the game with data on a pipe as standard input; returns (status, output)."""
    done = subprocess.run(list(command) + list(args), input=data, stdout=subprocess.PIPE,
                          stderr=subprocess.DEVNULL, timeout=RUN_TIMEOUT)
    return done.returncode, done.stdout


def run_with_files(command, data, scratch):
    """Runs the game with standard input and output redirected to files."""
    source = os.path.join(scratch, "input.txt")
    sink = os.path.join(scratch, "output.txt")
    with open(source, "wb") as f:
        f.write(data)
    with open(source, "rb") as stdin, open(sink, "wb") as stdout:
        status = subprocess.run(command, stdin=stdin, stdout=stdout, stderr=subprocess.DEVNULL,
                                timeout=RUN_TIMEOUT).returncode
    with open(sink, "rb") as f:
        return status, f.read()


def decline_all_but_the_first_replay(answer):
    """A run(command) for assert_both_decline: a conversation that declines every
    food, presses Return at every pause, and answers the first replay question with
    answer and every later one with N."""
    def run(command):
        with PipeGame(command, RUN_TIMEOUT) as game:
            game.play_until("replay", food=b"N\r\n", pause=b"\r\n")
            game.answer(answer)
            while True:
                _, asked = game.read_to_question()
                if asked is None:
                    break
                game.answer(b"\r\n" if asked == "pause" else b"N\r\n")
            _, status = game.finish()
        return status, game.output
    return run


# ---------------------------------------------------------------- the tests


class StreamTestCase(unittest.TestCase):
    def assert_both_decline(self, run, lives):
        """Runs both games with run(command), which returns (status, output): each must
        end with status 0, its output `lives` lives that decline every food."""
        for who, command in GAMES.both():
            with self.subTest(game=who):
                status, output = run(command)
                self.assertEqual(status, 0, "the exit status, after %d bytes of output%s"
                                 % (len(output), " ending %r" % output[-80:] if output else ""))
                assert_declining_lives(output, lives)


class DecliningInputTest(StreamTestCase):
    """Input that declines every food and the replay: one life, then the farewell."""

    # (name, the input, the command line's arguments)
    PIPED = [
        ("end of input declines everything", b"", ()),
        ("arguments are ignored", b"", ("--seed", "1", "X")),
        ("N with CR LF declines", b"N\r\n" * 40, ()),
        ("N with LF declines", b"N\n" * 40, ()),
        ("N fields on one line", b",".join([b"N"] * 40) + b"\r\n", ()),
    ]

    def test_from_a_pipe(self):
        for name, data, args in self.PIPED:
            with self.subTest(input=name):
                self.assert_both_decline(lambda command: run_with_input(command, data, args),
                                         lives=1)

    def test_input_and_output_are_files(self):
        self.assert_both_decline(lambda command: run_with_files(command, b"N\r\n" * 40,
                                                                SCRATCH), lives=1)


class ReplayAnswerTest(StreamTestCase):
    """The answer to the first replay question, every food declined."""

    # (name, the answer, the lives it makes)
    ANSWERS = [
        ("Y with CR LF plays again", b"Y\r\n", 2),
        ("Y with LF plays again", b"Y\n", 2),
        ("blank before Y is skipped", b" Y\r\n", 2),
        ("tab before Y is skipped", b"\tY\r\n", 2),
        ("quoted Y is yes", b"\"Y\"\r\n", 2),
        ("Y before a comma is yes", b"Y,N\r\n", 2),
        ("blank after Y is no", b"Y \r\n", 1),
        ("lower-case y is no", b"y\r\n", 1),
        ("YES is no", b"YES\r\n", 1),
        ("empty line is no", b"\r\n", 1),
    ]

    def test_replay_answers(self):
        for name, answer, lives in self.ANSWERS:
            with self.subTest(answer=name):
                self.assert_both_decline(decline_all_but_the_first_replay(answer), lives)


class EndOfInputTest(unittest.TestCase):
    def test_the_end_of_input_is_answered_at_once(self):
        """At the end of input every answer is empty at once: a whole game takes a
        moment, where a wait for more input at each ask would take seconds."""
        started = time.monotonic()
        status, output = run_with_input(GAMES.windows, b"")
        spent = time.monotonic() - started
        self.assertEqual(status, 0, "the exit status")
        self.assertEqual(output.count(PAUSE), 9, "the pauses of a life that declines all")
        self.assertLess(spent, 20, "seconds for a whole game at the end of its input")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--game", help="roachlife.exe")
    parser.add_argument("--reference", help="the Unix game, built from the same sources "
                        "(default: the Windows game alone)")
    parser.add_argument("--scratch", default=None,
                        help="a directory for files (default: beside the game)")
    options = runner.parse_options(parser, files=("game",))
    if options.reference is not None and not os.path.isfile(options.reference):
        parser.error("--reference: not a file: %s" % options.reference)
    global GAMES, SCRATCH
    SCRATCH = options.scratch or os.path.join(os.path.dirname(os.path.abspath(options.game)),
                                              "stream-test")
    os.makedirs(SCRATCH, exist_ok=True)
    GAMES = Games(os.path.abspath(options.game),
                  options.reference and os.path.abspath(options.reference))
    runner.run_tests(options)


if __name__ == "__main__":
    main()
