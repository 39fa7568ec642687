"""The rules of a day, checked from the outside: lives played over pipes, saying yes
to every food, and every morning compared with what the day before must lead to.

The draws are random (the game seeds itself from the clock), so each run takes other
paths; whatever path a day took, its lines and the next morning must agree with it.
The rules are those of tests/support/transcript.py, which reads every stream output
of the tests; here it reads the game's own and the unit tests' fixture, and is shown
a fixture that breaks each rule once.
"""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from harness import REPO, PipeGame  # noqa: E402
from transcript import TranscriptError, parse  # noqa: E402

LIVES = 8
FIXTURE = REPO / "tests" / "fixtures" / "two-lives.transcript"
FIXTURE_YES_ANSWERS = 24  # its input: this many answers Y, then the end of the input


def yes_answers(transcript):
    """What each food and replay question got: True for a yes."""
    return [yes for kind, yes in transcript.asks() if kind != "pause"]


class DayTurnTest(unittest.TestCase):
    def test_every_morning_follows_from_the_day_before(self):
        with PipeGame() as game:
            for life in range(1, LIVES + 1):
                # Y at a pause too: its answer is thrown away.
                game.play_until("replay", food=b"Y\n", pause=b"Y\n")
                game.answer(b"Y\n" if life < LIVES else b"N\n")
            _, status = game.read_to_end()
        self.assertEqual(status, 0)
        transcript = parse(game.output)
        self.assertEqual(len(transcript.lives), LIVES)
        self.assertEqual(yes_answers(transcript), [True] * (len(yes_answers(transcript)) - 1)
                         + [False], "a yes to every food and to every replay question but "
                         "the last, as answered")

    def test_the_fixture_transcript_follows_the_rules(self):
        """The unit tests' transcript of a run from a known state, checked by the same
        rules as a live game: each ask took one answer, Y while they lasted."""
        transcript = parse(FIXTURE.read_bytes())
        self.assertEqual(len(transcript.lives), 2)
        asks = transcript.asks()
        self.assertGreater(len(asks), FIXTURE_YES_ANSWERS, "expected the answers to run out")
        for number, (kind, yes) in enumerate(asks):
            if kind != "pause":
                self.assertEqual(yes, number < FIXTURE_YES_ANSWERS,
                                 "the %s question of ask %d" % (kind, number + 1))


class BrokenRuleTest(unittest.TestCase):
    """The reader fails a transcript that breaks one rule, at the line that breaks it."""

    # (the rule, the fixture's bytes and what replaces them there, the line that breaks)
    BREAKS = [
        ("a meal lowers the hunger by the food's nourishment",
         b"YOUR HUNGER LEVEL IS 9", b"YOUR HUNGER LEVEL IS 8", 22),
        ("the colony doubles overnight", b"THERE ARE NOW 8 ", b"THERE ARE NOW 6 ", 21),
        ("the trips count on", b"MADE 2 TRIPS", b"MADE 3 TRIPS", 23),
        ("the roach moves to another place",
         b"NOW IN MIDDLE OF FLOOR", b"NOW UNDER TABLE", 25),
        ("a life starts inside the wall", b"NOW INSIDE WALL", b"NOW UNDER SINK", 6),
        ("the place's food is eaten", b"DEVOUR THE OLD BANANA", b"DEVOUR THE CAKE", 28),
        ("no other roach comes first in a small colony",
         b"YOU SEE SOME BREAD CRUMBS", b"SOME OTHER ROACH WAS HERE FIRST", 36),
        ("the enemies are the game's", b"A GIANT CAT", b"A GIANT DOG", 49),
        ("a killing prints nothing more", b"CAT APPEARS!!\r\n", b"CAT APPEARS!!\r\nYOU ESCAPE\r\n",
         50),
        ("the report counts the trips", b"YOU LASTED 4 TRIPS", b"YOU LASTED 5 TRIPS", 52),
        ("the rating follows the trips", b"A NOT VERY SMART", b"A GOOD", 53),
        ("the farewell ends the output", b"BYE-BYE ROACH!\r\n", b"BYE-BYE ROACH!\r\n\r\n", 239),
        ("every line ends with CR LF", b"ROACH.\r\nTHERE", b"ROACH.\nTHERE", None),
        ("no escape sequence", b"GOOD MORNING", b"\x1b[2JGOOD MORNING", None),
    ]

    def test_each_broken_rule_fails_where_it_breaks(self):
        fixture = FIXTURE.read_bytes()
        parse(fixture)  # the unbroken fixture passes
        for rule, old, new, line in self.BREAKS:
            with self.subTest(rule):
                self.assertIn(old, fixture)
                with self.assertRaises(TranscriptError) as failed:
                    parse(fixture.replace(old, new, 1))
                if line is not None:
                    self.assertEqual(str(failed.exception).split(":")[0], "line %d" % line,
                                     failed.exception)


if __name__ == "__main__":
    unittest.main()
