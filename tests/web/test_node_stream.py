"""The web edition's stream program under node (build/web/roachlife-node.js): started
with no node flags, it reads its answers from standard input and writes exactly the
bytes the Linux game writes, ends when its reader goes away, and waits on a
non-blocking pipe that is full (or empty) without waking. What every platform's game
owes, outputs that can never be written among it, is tried by
tests/contract/terminal_contract.py.

ROACHLIFE_WEB_BUILD names the web build folder (build/web by default); ROACHLIFE_BIN
the Linux game to compare with (as for the end-to-end tests)."""

import fcntl
import os
import subprocess
import sys
import tempfile
import time
import unittest
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent / "e2e"))

from harness import POLL_INTERVAL, REPO, game_binary  # noqa: E402
from processes import processor_use  # noqa: E402
from transcript import assert_declining_lives  # noqa: E402
from texts import FIRST_DAY  # noqa: E402
from streams import F_GETPIPE_SZ, queued_bytes  # noqa: E402

WEB_BUILD = Path(os.environ.get("ROACHLIFE_WEB_BUILD", REPO / "build" / "web"))
NODE_GAME = WEB_BUILD / "roachlife-node.js"
FIXTURES = REPO / "tests" / "fixtures"
TIMEOUT = 60


def node_command(seconds=None):
    """The command and environment of the node game; with seconds, its clock fixed at
    that reading."""
    command = ["node", str(NODE_GAME)]
    env = dict(os.environ)
    if seconds is not None:
        command[1:1] = ["--require", str(HERE / "fixed-clock.js")]
        env.update(TZ="UTC", ROACHLIFE_SECONDS=repr(seconds))
    return command, env


def run_node(data: bytes, seconds=None, stdout=subprocess.PIPE) -> subprocess.CompletedProcess:
    """The node game on data; with seconds, its clock fixed at that reading."""
    command, env = node_command(seconds)
    return subprocess.run(command, input=data, stdout=stdout, stderr=subprocess.PIPE,
                          env=env, timeout=TIMEOUT)


def run_native(data: bytes, seconds: float) -> subprocess.CompletedProcess:
    """The Linux game on data, its clock fixed at seconds by the preloaded shim."""
    env = dict(os.environ, LD_PRELOAD=str(SHIM), ROACHLIFE_SECONDS=repr(seconds))
    return subprocess.run([game_binary()], input=data, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, env=env, timeout=TIMEOUT)


SHIM = WEB_BUILD / "fixed-clock.so"


def setUpModule():
    subprocess.run(["c++", "-shared", "-fPIC", "-O1", "-o", str(SHIM),
                    str(HERE / "fixed_clock.cpp")], check=True)


class KnownSeedTest(unittest.TestCase):
    """Seeded as the unit tests seed it, the node game gives their transcript."""

    def test_a_clock_reading_of_1000_s_and_24_yeses_give_the_fixture(self):
        run = run_node(b"Y\n" * 24, seconds=1000.0)
        expected = (FIXTURES / "two-lives.transcript").read_bytes()
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(run.stdout, expected,
                         "node's transcript differs from the fixture at byte %d" % next(
                             (i for i, (a, b) in enumerate(zip(run.stdout, expected)) if a != b),
                             min(len(run.stdout), len(expected))))
        self.assertEqual(run.stderr, b"")

    def test_readings_that_share_their_upper_bits_give_the_same_game(self):
        # 1000 s and a hair later agree in the bits the seed takes.
        runs = [run_node(b"Y\n" * 40, seconds=s).stdout for s in (1000.0, 1000.0000001)]
        self.assertEqual(runs[0], runs[1])
        other = run_node(b"Y\n" * 40, seconds=2000.0).stdout
        self.assertNotEqual(runs[0], other)


class SameBytesAsLinuxTest(unittest.TestCase):
    """Both games seeded from the same clock reading write the same bytes."""

    def test_inputs_give_the_linux_games_bytes(self):
        inputs = {
            "no input": b"",
            "a no": b"N\n",
            "yeses": b"Y\n" * 300,
            "two lives": b"N\n" * 18 + b"Y\n",
            "fields and junk": b'  Y,"Y,N",x\r\n\t,\n\x00\xff' + b",".join([b"Y"] * 30) + b"\n",
            "CR line ends": b"Y\rY\r\nN\n" * 20,
        }
        for seconds in (0.5, 1000.0, 43210.123, 86399.99):
            for name, data in inputs.items():
                with self.subTest(input=name, seconds=seconds):
                    node = run_node(data, seconds)
                    native = run_native(data, seconds)
                    self.assertEqual(node.returncode, 0, node.stderr)
                    self.assertEqual(node.stderr, b"")
                    self.assertEqual(node.stdout, native.stdout)

    def test_declining_runs_hold_every_day(self):
        run = run_node(b"")
        self.assertTrue(run.stdout.startswith(FIRST_DAY))
        assert_declining_lives(run.stdout, lives=1)

    def test_output_to_a_file(self):
        path = WEB_BUILD / "stream-test-output.txt"
        try:
            with open(path, "wb") as sink:
                run = run_node(b"N\n", stdout=sink)
            self.assertEqual(run.returncode, 0)
            assert_declining_lives(path.read_bytes(), lives=1)
        finally:
            path.unlink(missing_ok=True)

    def test_a_reader_that_goes_away_ends_the_game(self):
        # Endless yeses, but the reader takes 100 bytes and closes the pipe: the game
        # sees its output gone, takes every answer as empty and comes to its end.
        with tempfile.TemporaryFile() as answers:
            answers.write(b"Y\n" * 100_000)
            answers.seek(0)
            game = subprocess.Popen(["node", str(NODE_GAME)], stdin=answers,
                                    stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.assertEqual(game.stdout.read(100), FIRST_DAY[:100])
        game.stdout.close()
        self.assertEqual(game.wait(timeout=TIMEOUT), 0)
        self.assertEqual(game.stderr.read(), b"")
        game.stderr.close()


HELD_READINGS = 50  # readings of a held pipe, POLL_INTERVAL apart
# Wake-ups of node's main thread allowed while it waits: it may have timers of its own;
# the game polling every 10 ms woke about 50 times in as long.
WAKE_UPS_WHILE_HELD = 3


def non_blocking_pipe():
    read_end, write_end = os.pipe()
    for end in (read_end, write_end):
        os.set_blocking(end, False)
    return read_end, write_end


def use_while_held(pid, held):
    """The ticks and wake-ups of pid over HELD_READINGS readings, each checking that the
    pipe is still held: held() is true while nothing has been taken from it or put in."""
    start = processor_use(pid)
    for _ in range(HELD_READINGS):
        time.sleep(POLL_INTERVAL)
        assert held(), "the pipe changed while it was held"
    end = processor_use(pid)
    return end[0] - start[0], end[1] - start[1]


class NonBlockingPipeTest(unittest.TestCase):
    """Standard streams that are non-blocking pipes, not ready for a while: the node
    game sleeps until they are (node's event loop waits for them) and loses no byte."""

    SECONDS = 1000.0

    def test_a_full_output_pipe_that_is_drained_late(self):
        answers = b"Y\n" * 3000  # about 600 KB of output, ten pipes full
        expected = run_native(answers, self.SECONDS).stdout
        read_end, write_end = non_blocking_pipe()
        self.addCleanup(os.close, read_end)
        command, env = node_command(self.SECONDS)
        with tempfile.TemporaryFile() as stdin:
            stdin.write(answers)
            stdin.seek(0)
            game = subprocess.Popen(command, stdin=stdin, stdout=write_end,
                                    stderr=subprocess.PIPE, env=env)
        os.close(write_end)
        self.addCleanup(game.stderr.close)
        capacity = fcntl.fcntl(read_end, F_GETPIPE_SZ)
        deadline = time.monotonic() + TIMEOUT
        while queued_bytes(read_end) < capacity * 3 // 4:
            self.assertLess(time.monotonic(), deadline, "the pipe never filled")
            time.sleep(POLL_INTERVAL)
        full = queued_bytes(read_end)
        time.sleep(POLL_INTERVAL)  # the last write, which found it full, has been tried
        ticks, wakeups = use_while_held(game.pid, lambda: queued_bytes(read_end) == full)

        out = b""
        os.set_blocking(read_end, True)
        while chunk := os.read(read_end, 65536):
            out += chunk
        self.assertEqual((game.wait(timeout=TIMEOUT), game.stderr.read()), (0, b""))
        self.assertEqual(out, expected, "the output through the full pipe (%d bytes, "
                         "the Linux game's %d)" % (len(out), len(expected)))
        self.assertLessEqual(wakeups, WAKE_UPS_WHILE_HELD,
                             "wake-ups while the pipe was full (%d ticks)" % ticks)

    def test_an_empty_input_pipe_that_is_filled_late(self):
        answers = b"Y\n" * 300 + b"N,Y"
        expected = run_native(answers, self.SECONDS).stdout
        read_end, write_end = non_blocking_pipe()
        command, env = node_command(self.SECONDS)
        game = subprocess.Popen(command, stdin=read_end, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, env=env)
        os.close(read_end)
        self.addCleanup(game.stderr.close)
        # The first day comes before the first answer is read.
        first = b""
        while not first.endswith(FIRST_DAY):
            chunk = game.stdout.read1(65536)
            self.assertTrue(chunk, "the output ended before the first day: %r" % first)
            first += chunk
        ticks, wakeups = use_while_held(game.pid, lambda: game.poll() is None)
        # Fed in pieces, with the pipe empty in between, and then ended.
        for start in range(0, len(answers), 500):
            os.write(write_end, answers[start:start + 500])
            time.sleep(POLL_INTERVAL)
        os.close(write_end)
        rest, errors = game.communicate(timeout=TIMEOUT)
        self.assertEqual((game.returncode, errors), (0, b""))
        self.assertEqual(first + rest, expected)
        self.assertLessEqual(wakeups, WAKE_UPS_WHILE_HELD,
                             "wake-ups while the input was empty (%d ticks)" % ticks)


if __name__ == "__main__":
    unittest.main()
