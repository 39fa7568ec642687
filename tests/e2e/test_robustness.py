"""The game on standard streams that misbehave: an output whose reader goes away, a
full disk, a pipe that fills up, an input that ends mid-field or fails, a terminal
that hangs up, and bytes no player would type. In every case the game keeps what can
be kept, never dies of SIGPIPE, writes nothing to standard error, does not spin, and
ends with status 0 wherever it can come to its farewell.
"""

import fcntl
import os
import pty
import select
import signal
import subprocess
import sys
import tempfile
import termios
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from harness import DEFAULT_TIMEOUT, PipeGame, game_binary, run_piped  # noqa: E402
from texts import FIRST_DAY  # noqa: E402
from transcript import assert_declining_lives, parse  # noqa: E402
from streams import F_GETPIPE_SZ, endless_yes, queued_bytes, wait_with_usage  # noqa: E402


# ======================= Checking a transcript of any game =======================

def check_transcript(test, out, answers):
    """Checks the stream output of a whole game whose input was `answers` lines of Y
    and then its end: a game by the rules (transcript.py) in which every answer was
    taken, in order: each food and replay question before the end of the input got a
    yes, each after it a no."""
    asks = parse(out).asks()
    test.assertGreaterEqual(len(asks), answers, "expected every answer to be taken")
    for number, (kind, yes) in enumerate(asks):
        if kind != "pause":
            test.assertEqual(yes, number < answers, "the %s question of ask %d of %d"
                             % (kind, number + 1, len(asks)))


# =================================== Plumbing ===================================

def read_exactly(fd, count, timeout=DEFAULT_TIMEOUT):
    data = b""
    deadline = time.monotonic() + timeout
    while len(data) < count:
        if not select.select([fd], [], [], max(0, deadline - time.monotonic()))[0]:
            raise AssertionError("expected %d bytes, only %r came" % (count, data))
        chunk = os.read(fd, count - len(data))
        if not chunk:
            break
        data += chunk
    return data


def answers_file(lines):
    """A temporary file of that many lines of Y, open for reading."""
    f = tempfile.TemporaryFile()
    f.write(b"Y\n" * lines)
    f.seek(0)
    return f


# ================================== The tests ==================================

class OutputGoneTest(unittest.TestCase):
    """The reader of standard output closes it after 100 bytes, like `| head -c 100`.
    From then on every answer counts as empty, so even endless input comes to the
    farewell and status 0."""

    def read_100_then_close(self, stdin):
        game = subprocess.Popen([game_binary()], stdin=stdin, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE)
        head = read_exactly(game.stdout.fileno(), 100)
        game.stdout.close()
        status, _ = wait_with_usage(game, DEFAULT_TIMEOUT)
        self.assertEqual(head, FIRST_DAY[:100])
        self.assertEqual(status, 0)
        self.assertEqual(game.stderr.read(), b"")
        game.stderr.close()

    def test_finite_input(self):
        with answers_file(100_000) as stdin:
            self.read_100_then_close(stdin)

    def test_endless_input(self):
        self.read_100_then_close(endless_yes(self))

    def test_keys_from_a_terminal(self):
        # The reader goes away while the game waits at its first prompt for a key from
        # its terminal. One Return is enough: the game must find its output gone when
        # it next writes, and not wait for another key before it notices.
        master, slave = pty.openpty()
        self.addCleanup(os.close, master)
        game = subprocess.Popen([game_binary()], stdin=slave, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, start_new_session=True)
        os.close(slave)
        self.addCleanup(game.stderr.close)
        head = read_exactly(game.stdout.fileno(), 100)
        game.stdout.close()
        os.write(master, b"\r")
        status, _ = wait_with_usage(game, DEFAULT_TIMEOUT)
        self.assertEqual(head, FIRST_DAY[:100])
        self.assertEqual((status, game.stderr.read()), (0, b""))


class OddStandardStreamsTest(unittest.TestCase):
    """Streams that fail: the game treats a failing input as ended and drops output
    that cannot be written, and plays one declining life to its farewell."""

    def run_game(self, **streams):
        streams = {"stdin": subprocess.DEVNULL, "stdout": subprocess.PIPE, **streams}
        done = subprocess.run([game_binary()], stderr=subprocess.PIPE, timeout=DEFAULT_TIMEOUT,
                              **streams)
        self.assertEqual((done.returncode, done.stderr), (0, b""))
        return done.stdout

    def test_input_that_fails_or_is_not_there(self):
        directory = os.open(os.path.dirname(os.path.abspath(__file__)), os.O_RDONLY)
        self.addCleanup(os.close, directory)
        for name, streams in [("a directory: EISDIR", {"stdin": directory}),
                              ("closed: EBADF", {"stdin": None,
                                                 "preexec_fn": lambda: os.close(0)})]:
            with self.subTest(name):
                assert_declining_lives(self.run_game(**streams))


class FullNonBlockingPipeTest(unittest.TestCase):
    """Standard output is a non-blocking pipe that the reader lets fill up and then
    drains slowly: the game waits for room without spinning and loses no byte."""

    def test_every_byte_arrives_and_the_game_waits_quietly(self):
        answers = 5000  # about a megabyte of output
        read_end, write_end = os.pipe()
        fcntl.fcntl(write_end, fcntl.F_SETFL, fcntl.fcntl(write_end, fcntl.F_GETFL) | os.O_NONBLOCK)
        capacity = fcntl.fcntl(read_end, F_GETPIPE_SZ)
        started = time.monotonic()
        with answers_file(answers) as stdin:
            game = subprocess.Popen([game_binary()], stdin=stdin, stdout=write_end,
                                    stderr=subprocess.PIPE)
        os.close(write_end)
        self.addCleanup(os.close, read_end)

        # Let the pipe fill, then keep the game waiting on it a while. (A full pipe
        # can hold a little less than its capacity: writes fill it page by page.)
        deadline = time.monotonic() + DEFAULT_TIMEOUT
        while queued_bytes(read_end) < capacity * 3 // 4:
            self.assertLess(time.monotonic(), deadline, "the pipe never filled")
            time.sleep(0.01)
        held = 1.0
        time.sleep(held)

        out = b""
        while True:
            self.assertTrue(select.select([read_end], [], [], DEFAULT_TIMEOUT)[0],
                            "the game wrote nothing more for %.0f s" % DEFAULT_TIMEOUT)
            chunk = os.read(read_end, 4096)
            if not chunk:
                break
            out += chunk
            time.sleep(0.0005)
        status, cpu = wait_with_usage(game, DEFAULT_TIMEOUT)
        wall = time.monotonic() - started
        errors = game.stderr.read()
        game.stderr.close()

        self.assertEqual((status, errors), (0, b""))
        check_transcript(self, out, answers)
        # A game that spun on EAGAIN would have used the whole wait; loosely bounded.
        self.assertLess(cpu, held, "%.2f s of processor time in %.2f s" % (cpu, wall))


class EndOfInputMidFieldTest(unittest.TestCase):
    """The last field has no line end, or its quote no closing quote: it still counts."""

    def test_first_answer_unfinished(self):
        for last in (b"Y", b'"Y', b'"', b" \t"):
            with self.subTest(last=last):
                run = run_piped(last)
                self.assertEqual((run.returncode, run.stderr), (0, b""))
                assert_declining_lives(run.stdout)

    def test_replay_answer_unfinished_starts_a_new_life(self):
        for last in (b"Y", b'"Y', b' "Y"  '):
            with self.subTest(last=last), PipeGame() as game:
                game.play_until("replay")
                game.answer(last)
                _, status = game.finish()
                self.assertEqual(status, 0)
                assert_declining_lives(game.output, lives=2)


class UnusualBytesTest(unittest.TestCase):
    """Bytes no keyboard sends still make answers by the field rule."""

    # (name, answer at the food question, at the pause, a yes at the replay question)
    CONVERSATIONS = [
        ("CR alone ends lines, without waiting for a LF", b"N\r", b"\r", b"Y\r"),
        ("zero bytes cut fields", b"\0Y\n", b"\0\0\n", b"Y\0N\n"),
        ("bytes 128 to 255 are characters", bytes(range(128, 256)) + b"\n",
         b"\xff\n", b"Y\n"),
    ]

    def test_two_lives_with_unusual_answers(self):
        for name, food, pause, replay in self.CONVERSATIONS:
            with self.subTest(name), PipeGame() as game:
                game.play_until("replay", food, pause)
                game.answer(replay)
                game.play_until("replay", food, pause)
                game.answer(b"N\n")
                _, status = game.finish()
                self.assertEqual(status, 0)
                assert_declining_lives(game.output, lives=2)

    def test_streams_that_decline_everything(self):
        cases = [
            ("a zero byte first", b"\0Y\n" * 50),
            ("one long line, cut into fields of 4096 bytes", b"A" * 1_000_000),
            ("bytes 128 to 255", bytes(range(128, 256)) * 100),
        ]
        for name, data in cases:
            with self.subTest(name):
                run = run_piped(data)
                self.assertEqual((run.returncode, run.stderr), (0, b""))
                assert_declining_lives(run.stdout)

    def test_streams_of_yes_answers(self):
        # Each unit is one answer Y: read otherwise, the game would take fewer asks.
        answers = 300
        for name, unit in [("CR-only line ends", b"Y\r"), ("a zero byte after Y", b"Y\0NO\n")]:
            with self.subTest(name):
                run = run_piped(unit * answers)
                self.assertEqual((run.returncode, run.stderr), (0, b""))
                check_transcript(self, run.stdout, answers)


class HangUpTest(unittest.TestCase):
    """The game writes to a pseudo-terminal whose other side closes: it must end, and
    not spin on writes that fail for good. With its keys from that terminal, the
    terminal gone is a hang-up; with other input, the output is lost."""

    def start_on_pty(self, controlling, stdin=None, hang_up=signal.SIG_DFL):
        """hang_up: SIGHUP's action as the game starts."""
        master, slave = pty.openpty()

        def become_session_leader():
            os.setsid()
            if controlling:
                fcntl.ioctl(0, termios.TIOCSCTTY, 0)
            signal.signal(signal.SIGHUP, hang_up)

        game = subprocess.Popen([game_binary()], stdin=stdin or slave, stdout=slave,
                                stderr=slave, preexec_fn=become_session_leader)
        os.close(slave)
        # On the terminal the game waits at the prompt; with other input it plays on.
        playing = (lambda seen: seen.endswith(b"? ")) if stdin is None else \
            (lambda seen: b"TRIPS FOR FOOD" in seen)
        seen = b""
        deadline = time.monotonic() + DEFAULT_TIMEOUT
        while not playing(seen):
            left = deadline - time.monotonic()
            self.assertTrue(left > 0 and select.select([master], [], [], left)[0],
                            "the game shows nothing on the terminal: %r" % seen[-200:])
            seen += os.read(master, 4096)
        os.close(master)
        return wait_with_usage(game, DEFAULT_TIMEOUT)

    def test_hang_up_of_its_terminal_ends_it_as_sighup_does(self):
        # Only a controlling terminal's hang-up sends the game SIGHUP; one that it only
        # uses is gone all the same, and the game ends as the signal would end it. With
        # SIGHUP ignored (nohup), its keys have ended and it comes to its normal end.
        for controlling, hang_up, status in [(True, signal.SIG_DFL, -signal.SIGHUP),
                                             (False, signal.SIG_DFL, -signal.SIGHUP),
                                             (True, signal.SIG_IGN, 0)]:
            with self.subTest(controlling=controlling, ignored=hang_up == signal.SIG_IGN):
                got, cpu = self.start_on_pty(controlling, hang_up=hang_up)
                self.assertEqual(got, status)
                self.assertLess(cpu, 2.0)

    def test_hang_up_of_the_output_with_endless_input_ends_the_game(self):
        status, _ = self.start_on_pty(controlling=False, stdin=endless_yes(self))
        self.assertEqual(status, 0)


if __name__ == "__main__":
    unittest.main()
