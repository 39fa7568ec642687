"""The game with standard input and output on pipes and files: exact bytes, no screen
handling, answers read as fields of the stream."""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from harness import PipeGame, run_piped  # noqa: E402
from transcript import assert_declining_lives  # noqa: E402
from texts import (  # noqa: E402
    ATE_PREFIXES, CRAWL_ON, FAREWELL, FIRST_DAY, GOOD_MORNING, declining_life_ending, line,
)


class EndOfInputTest(unittest.TestCase):
    """Input that ends at once: every answer is empty, so every food is declined."""

    def test_first_day_is_fixed_and_the_next_starts_without_clearing(self):
        run = run_piped(b"")
        self.assertEqual(run.stdout[:len(FIRST_DAY)], FIRST_DAY)
        # No "? " and no echo on a stream, no clear-screen bytes between days.
        morning = line(GOOD_MORNING)
        self.assertEqual(run.stdout[len(FIRST_DAY):][:len(morning)], morning)

    def test_one_life_of_nine_trips_then_farewell(self):
        run = run_piped(b"")
        assert_declining_lives(run.stdout, lives=1)
        ending = line(CRAWL_ON) + declining_life_ending(9) + line(FAREWELL)
        self.assertEqual(run.stdout[-len(ending):], ending)
        self.assertEqual(run.returncode, 0)
        self.assertEqual(run.stderr, b"")

    def test_command_line_arguments_are_ignored(self):
        for args in (["--help"], ["-x", "foo"], ["Y"]):
            with self.subTest(args=args):
                run = run_piped(b"", args=args)
                assert_declining_lives(run.stdout, lives=1)
                self.assertEqual(run.returncode, 0)
                self.assertEqual(run.stderr, b"")


class DecliningStreamTest(unittest.TestCase):
    """Streams whose every answer declines: at the food, at the pauses, and at the
    replay question, so one life is played and the game ends normally."""

    STREAMS = {
        "N lines": b"N\n" * 40,
        "N lines with CR LF": b"N\r\n" * 40,
        "empty lines": b"\n" * 40,
        "lower-case y": b"y\n" * 40,
        "YES": b"YES\n" * 40,
        "N fields on one line": b"N," * 40 + b"\n",
        "blanks only": b"   \n" * 40,
    }

    def check(self, run):
        assert_declining_lives(run.stdout, lives=1)
        self.assertEqual(run.returncode, 0)

    def test_from_a_pipe(self):
        for name, stream in self.STREAMS.items():
            with self.subTest(name):
                self.check(run_piped(stream))

    def test_from_a_file(self):
        with tempfile.TemporaryDirectory() as scratch:
            for name, stream in self.STREAMS.items():
                with self.subTest(name):
                    path = os.path.join(scratch, "answers")
                    with open(path, "wb") as f:
                        f.write(stream)
                    self.check(run_piped(stdin_path=path))


class ConversationTest(unittest.TestCase):
    """The game driven question by question over pipes."""

    def test_replay_answers_that_mean_no(self):
        for answer in (b"y\n", b"YES\n", b"N\n", b"\n", b"Y \n", None):
            with self.subTest(answer=answer), PipeGame() as game:
                game.play_until("replay")
                if answer is not None:
                    game.answer(answer)
                rest, status = game.finish() if answer is None else game.read_to_end()
                self.assertEqual(rest, line(FAREWELL))
                self.assertEqual(status, 0)
                assert_declining_lives(game.output, lives=1)

    def test_replay_with_Y_starts_a_new_life(self):
        with PipeGame() as game:
            game.play_until("replay")
            game.answer(b"Y\n")
            out, asked = game.read_to_question()
            self.assertEqual((out, asked), (FIRST_DAY, "pause"))
            _, status = game.finish()  # end of input: the second life declines all
            self.assertEqual(status, 0)
            assert_declining_lives(game.output, lives=2)

    def test_fields_on_one_line_answer_one_ask_each(self):
        with PipeGame() as game:
            game.play_until("pause")
            # Enough fields for the rest of the life and the replay question; the
            # input stays open, so the game must finish on these alone.
            game.answer(b",".join([b"N"] * 30) + b"\n")
            _, status = game.read_to_end()
            self.assertEqual(status, 0)
            assert_declining_lives(game.output, lives=1)

    def test_answers_at_the_food_question(self):
        # Only a first field of exactly Y accepts; blanks and tabs before a field are
        # skipped, quotes enclose a field, a comma or a line end ends it.
        cases = [
            (b"Y\n", True), (b"Y\r\n", True), (b" Y\n", True), (b"\tY\n", True),
            (b"Y,N\n", True), (b'"Y"\n', True), (b'"Y\n', True),
            (b"y\n", False), (b"YES\n", False), (b"N\n", False), (b"\n", False),
            (b"Y \n", False), (b'" Y"\n', False), (b'"Y,N"\n', False), (b'A"Y"\n', False),
        ]
        for answer, accepts in cases:
            with self.subTest(answer=answer), PipeGame() as game:
                game.play_until("food")
                game.answer(answer)
                out, _ = game.read_to_question()
                first_line = out.split(b"\r\n")[0].decode()
                if accepts:
                    self.assertTrue(first_line.startswith(ATE_PREFIXES),
                                    "expected a line that starts with one of %r, saw %r"
                                    % (ATE_PREFIXES, first_line))
                else:
                    self.assertEqual(first_line, CRAWL_ON)


if __name__ == "__main__":
    unittest.main()
