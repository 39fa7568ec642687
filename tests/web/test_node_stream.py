"""The web edition's stream program under node (build/web/roachlife-node.js): started
with no node flags, it reads its answers from standard input and writes exactly the
bytes the Linux game writes.

ROACHLIFE_WEB_BUILD names the web build folder (build/web by default); ROACHLIFE_BIN
the Linux game to compare with (as for the end-to-end tests)."""

import os
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent / "e2e"))

from harness import REPO, assert_declining_lives, game_binary  # noqa: E402
from texts import FIRST_DAY  # noqa: E402

WEB_BUILD = Path(os.environ.get("ROACHLIFE_WEB_BUILD", REPO / "build" / "web"))
NODE_GAME = WEB_BUILD / "roachlife-node.js"
FIXTURES = REPO / "tests" / "fixtures"
TIMEOUT = 60


def run_node(data: bytes, seconds=None, stdout=subprocess.PIPE) -> subprocess.CompletedProcess:
    """The node game on data; with seconds, its clock fixed at that reading."""
    command = ["node", str(NODE_GAME)]
    env = dict(os.environ)
    if seconds is not None:
        command[1:1] = ["--require", str(HERE / "fixed-clock.js")]
        env.update(TZ="UTC", ROACHLIFE_SECONDS=repr(seconds))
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


if __name__ == "__main__":
    unittest.main()
