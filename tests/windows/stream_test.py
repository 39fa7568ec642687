#!/usr/bin/env python3
"""Stream tests of the Windows game under Wine: the bytes it writes to a pipe or a file
for given input, side by side with the Unix game on the same input.

Each run seeds itself from the clock, so the places and foods of days 2 on differ from
run to run. With every food declined nothing else depends on the draws: the first day,
the colony, the hunger, the trip counts, the order of the lines, the end-of-life report
and the farewell are the same on every run. The comparison masks the place names and
the food offers, and everything else must agree byte for byte.

usage: stream_test.py --game build/windows/roachlife.exe --reference build/windows/host/roachlife
"""

import argparse
import os
import select
import subprocess
import sys
import threading
import time

import checklist
from checklist import Failure, check

HERE = os.path.dirname(os.path.abspath(__file__))
# The game's own texts, from the catalogue that every Python test shares.
sys.path.insert(0, os.path.join(HERE, os.pardir, "support"))
import texts  # noqa: E402

WINE_RUN = os.path.join(HERE, "wine-run.sh")
RUN_TIMEOUT = 60

FOOD_QUESTION = texts.line(texts.FOOD_QUESTION)
PAUSE = texts.line(texts.PAUSE)
AGAIN_QUESTION = texts.line(texts.REPLAY_QUESTION)
FAREWELL = texts.line(texts.FAREWELL)
LIFE_OVER = texts.line(texts.LIFE_OVER)

# Day 1 is the same in every game: the roach starts in the wall, where there is no food.
FIRST_DAY = texts.FIRST_DAY

# A roach that never eats dies on its tenth morning, after nine trips.
STARVED = texts.line(texts.CRAWL_ON) + texts.declining_life_ending(9)


# ---------------------------------------------------------------- running the games


class Games:
    def __init__(self, game, reference):
        self.windows = [WINE_RUN, game]
        self.unix = [reference]

    def both(self):
        return (("windows", self.windows), ("unix", self.unix))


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


def converse(command, answer):
    """Runs the game on pipes and answers each question once the game has asked it.

    answer(kind, number) gives the bytes to send for the number-th question of a kind
    ("food", "pause" or "again", numbered from 0). Returns (status, output)."""
    game = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL)
    output = bytearray()
    asked = {"food": 0, "pause": 0, "again": 0}
    unanswered = 0  # where the output not yet looked at for questions starts
    deadline = time.monotonic() + RUN_TIMEOUT
    try:
        while True:
            left = deadline - time.monotonic()
            check(left > 0, "the game did not finish in time")
            ready, _, _ = select.select([game.stdout], [], [], left)
            if not ready:
                continue
            chunk = os.read(game.stdout.fileno(), 65536)
            if not chunk:
                break
            output += chunk
            while True:
                found = [(output.find(marker, unanswered), kind, marker)
                         for kind, marker in (("food", FOOD_QUESTION), ("pause", PAUSE),
                                              ("again", AGAIN_QUESTION))]
                found = [f for f in found if f[0] >= 0]
                if not found:
                    break
                at, kind, marker = min(found)
                unanswered = at + len(marker)
                reply = answer(kind, asked[kind])
                asked[kind] += 1
                try:
                    game.stdin.write(reply)
                    game.stdin.flush()
                except BrokenPipeError:
                    pass
        return game.wait(timeout=max(1, deadline - time.monotonic())), bytes(output)
    finally:
        if game.poll() is None:
            game.kill()
            game.wait()


def decline_all(again_answers):
    """Declines every food, presses Return at every pause, and answers the replay
    questions from the list (N once it runs out)."""
    def answer(kind, number):
        if kind == "again":
            return again_answers[number] if number < len(again_answers) else b"N\r\n"
        return b"N\r\n" if kind == "food" else b"\r\n"
    return answer


# ---------------------------------------------------------------- comparing transcripts


def masked(output):
    """The transcript without what the draws choose: place names and food offers."""
    lines = output.split(b"\r\n")
    kept = []
    for line in lines:
        if line.startswith(b"YOU ARE NOW "):
            kept.append(b"YOU ARE NOW <PLACE>")
        elif line.startswith(b"YOU SEE SOME ") or line == FOOD_QUESTION[:-2]:
            continue
        elif line == b"THERE'S NOTHING TO EAT HERE.":
            continue
        else:
            kept.append(line)
    return b"\r\n".join(kept)


def check_line_ends(output, who):
    rows = output.split(b"\r\n")
    check(rows[-1] == b"", f"{who}: the output does not end with CR LF")
    for number, row in enumerate(rows, 1):
        check(b"\r" not in row and b"\n" not in row,
              f"{who}: line {number} holds a CR or LF outside a CR LF pair: {row!r}")


def check_well_formed(output, who, lives):
    check_line_ends(output, who)
    check(output.startswith(FIRST_DAY), f"{who}: the first day differs:\n{output[:400]!r}")
    check(output.endswith(STARVED + FAREWELL),
          f"{who}: the end differs:\n{output[-400:]!r}")
    check(output.count(LIFE_OVER) == lives,
          f"{who}: {output.count(LIFE_OVER)} lives instead of {lives}")
    check(output.count(FAREWELL) == 1, f"{who}: the farewell is not there exactly once")
    for line in output.split(b"\r\n"):
        check(all(32 <= byte < 127 for byte in line), f"{who}: a line that is not plain "
              f"printable ASCII: {line!r}")


def compare(results, lives):
    """results: {who: (status, output)} for the Windows and the Unix game."""
    for who, (status, output) in results.items():
        check(status == 0, f"{who}: exit status {status}")
        check_well_formed(output, who, lives)
    windows, unix = results["windows"][1], results["unix"][1]
    if masked(windows) != masked(unix):
        a, b = masked(windows).split(b"\r\n"), masked(unix).split(b"\r\n")
        for number, (x, y) in enumerate(zip(a, b), 1):
            if x != y:
                raise Failure(f"masked transcripts differ at line {number}: "
                              f"windows {x!r}, unix {y!r}")
        raise Failure(f"masked transcripts differ in length: {len(a)} and {len(b)} lines")


# ---------------------------------------------------------------- the tests


def piped_test(data, args=()):
    def test(games, scratch):
        compare({who: run_with_input(command, data, args) for who, command in games.both()},
                lives=1)
    return test


def files_test(data):
    def test(games, scratch):
        compare({who: run_with_files(command, data, scratch) for who, command in games.both()},
                lives=1)
    return test


def replay_test(answer, wanted_lives):
    def test(games, scratch):
        compare({who: converse(command, decline_all([answer]))
                 for who, command in games.both()}, lives=wanted_lives)
    return test


def end_despite_endless_yes(who, game, meanwhile=lambda: None):
    """Feeds the game yes to everything (eating and replaying: it never ends on its
    own) while meanwhile runs; the game must then end with status 0 all the same."""
    feeder_stop = threading.Event()

    def feed():
        try:
            while not feeder_stop.is_set():
                game.stdin.write(b"Y\r\n" * 256)
                game.stdin.flush()
        except (BrokenPipeError, OSError, ValueError):
            pass

    feeder = threading.Thread(target=feed, daemon=True)
    feeder.start()
    try:
        meanwhile()
        try:
            status = game.wait(timeout=RUN_TIMEOUT)
        except subprocess.TimeoutExpired:
            raise Failure(f"{who}: still running {RUN_TIMEOUT} s after its output was lost")
        check(status == 0, f"{who}: exit status {status}")
    finally:
        feeder_stop.set()
        if game.poll() is None:
            game.kill()
            game.wait()
        try:
            game.stdin.close()
        except OSError:
            pass


def output_lost_test(games, scratch):
    """A reader that goes away ends the game, with status 0, however long the input."""
    for who, command in games.both():
        game = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                stderr=subprocess.DEVNULL)

        def read_first_day_and_leave():
            first = game.stdout.read(len(FIRST_DAY))
            check(first == FIRST_DAY, f"{who}: the first day differs: {first!r}")
            game.stdout.close()

        end_despite_endless_yes(who, game, read_first_day_and_leave)


def full_disk_test(games, scratch):
    """An output that refuses every write is as lost as a closed pipe: the game ends,
    with status 0, however long the input."""
    for who, command in games.both():
        with open("/dev/full", "wb") as full:
            game = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=full,
                                    stderr=subprocess.DEVNULL)
        end_despite_endless_yes(who, game)


def immediate_end_test(games, scratch):
    """At the end of input every answer is empty at once: a whole game takes a moment."""
    started = time.monotonic()
    status, output = run_with_input(games.windows, b"")
    spent = time.monotonic() - started
    check(status == 0, f"exit status {status}")
    check(output.count(PAUSE) == 9, f"{output.count(PAUSE)} pauses instead of 9")
    check(spent < 20, f"took {spent:.1f} s")


TESTS = [
    ("end of input declines everything", piped_test(b"")),
    ("arguments are ignored", piped_test(b"", args=("--seed", "1", "X"))),
    ("N with CR LF declines", piped_test(b"N\r\n" * 40)),
    ("N with LF declines", piped_test(b"N\n" * 40)),
    ("N fields on one line", piped_test(b",".join([b"N"] * 40) + b"\r\n")),
    ("input and output are files", files_test(b"N\r\n" * 40)),
    ("Y with CR LF plays again", replay_test(b"Y\r\n", 2)),
    ("Y with LF plays again", replay_test(b"Y\n", 2)),
    ("blank before Y is skipped", replay_test(b" Y\r\n", 2)),
    ("tab before Y is skipped", replay_test(b"\tY\r\n", 2)),
    ("quoted Y is yes", replay_test(b"\"Y\"\r\n", 2)),
    ("Y before a comma is yes", replay_test(b"Y,N\r\n", 2)),
    ("blank after Y is no", replay_test(b"Y \r\n", 1)),
    ("lower-case y is no", replay_test(b"y\r\n", 1)),
    ("YES is no", replay_test(b"YES\r\n", 1)),
    ("empty line is no", replay_test(b"\r\n", 1)),
    ("a lost reader ends the game", output_lost_test),
    ("a full disk ends the game", full_disk_test),
    ("the end of input is answered at once", immediate_end_test),
]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--game", required=True, help="roachlife.exe")
    parser.add_argument("--reference", required=True, help="the Unix game, built from the same sources")
    parser.add_argument("--scratch", default=None, help="a directory for files (default: beside the game)")
    arguments = parser.parse_args()
    for path in (arguments.game, arguments.reference):
        if not os.path.isfile(path):
            print(f"not found: {path}", file=sys.stderr)
            return 2
    scratch = arguments.scratch or os.path.join(os.path.dirname(os.path.abspath(arguments.game)),
                                                "stream-test")
    os.makedirs(scratch, exist_ok=True)
    games = Games(os.path.abspath(arguments.game), os.path.abspath(arguments.reference))

    return checklist.run(TESTS, games, scratch, also_failures=(subprocess.TimeoutExpired,))


if __name__ == "__main__":
    sys.exit(main())
