"""The rules of a day, checked from the outside: lives played over pipes, saying yes
to every food, and every morning compared with what the day before must lead to.

The draws are random (the game seeds itself from the clock), so each run takes other
paths; whatever path a day took, its lines and the next morning must agree with it.
"""

import os
import re
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from harness import REPO, PipeGame  # noqa: E402
from texts import (  # noqa: E402
    CRAWL_ON, ENEMIES, ESCAPE_LINES, EXTERMINATOR_LINES, FAREWELL, FOOD_QUESTION, NOTHING_HERE,
    NOURISHMENT, NO_FOOD, PAUSE, PLACES_MOVED_TO, REPLAY_QUESTION, rating,
)

LIVES = 8


class Lines:
    """The output's lines, read one by one."""

    def __init__(self, test, text):
        self.test = test
        self.lines = text.split("\r\n")
        self.at = 0

    def peek(self):
        return self.lines[self.at] if self.at < len(self.lines) else None

    def take(self, pattern=None):
        line = self.peek()
        self.test.assertIsNotNone(line, "the output ended early")
        if pattern is not None:
            self.test.assertRegex(line, "^" + pattern + "$", "line %d" % self.at)
        self.at += 1
        return line

    def take_exactly(self, *expected):
        for line in expected:
            self.test.assertEqual(self.take(), line, "line %d" % (self.at - 1))


class DayTurnTest(unittest.TestCase):
    # How many asks are answered Y before the answers run out; None: all of them.
    yes_answers = None

    def answered_yes(self):
        """Takes the answer to the next ask: True for a Y, False once they ran out."""
        if self.yes_answers is None:
            return True
        self.yes_answers -= 1
        return self.yes_answers >= 0

    def play(self):
        """Yes to every food and every pause, and to the replay question until
        LIVES lives are over; returns the whole output."""
        with PipeGame() as game:
            for life in range(1, LIVES + 1):
                # Y at a pause too: its answer is thrown away.
                game.play_until("replay", food=b"Y\n", pause=b"Y\n")
                game.answer(b"Y\n" if life < LIVES else b"N\n")
            _, status = game.read_to_end()
            self.assertEqual(status, 0)
            return game.output.decode("ascii")

    def test_every_morning_follows_from_the_day_before(self):
        out = Lines(self, self.play())
        for _ in range(LIVES):
            self.check_life(out)
        out.take_exactly(FAREWELL, "")
        self.assertIsNone(out.peek(), "expected the output to end after the farewell")

    def test_the_fixture_transcript_follows_the_rules(self):
        """The unit tests' transcript of a run from a known state (24 answers Y, then the
        end of the input), checked by the same rules as a live game."""
        with open(REPO / "tests" / "fixtures" / "two-lives.transcript", "rb") as f:
            out = Lines(self, f.read().decode("ascii"))
        self.yes_answers = 24
        self.check_life(out)
        self.assertTrue(self.answered_yes(), "expected the answers to last to the replay")
        self.check_life(out)
        self.assertFalse(self.answered_yes(), "expected the answers to have run out")
        out.take_exactly(FAREWELL, "")
        self.assertIsNone(out.peek(), "expected the output to end after the farewell")

    def check_life(self, out):
        morning = (2, 10, 0)  # roaches, hunger, trips
        place = None
        while True:
            out.take_exactly("GOOD MORNING, ROACH.",
                             "THERE ARE NOW %d ROACHES IN THE KITCHEN." % morning[0],
                             "YOUR HUNGER LEVEL IS %d" % morning[1],
                             "YOU HAVE MADE %d TRIPS FOR FOOD" % morning[2], "")
            left, place = place, out.take("YOU ARE NOW (.*)")[len("YOU ARE NOW "):]
            if left is None:
                self.assertEqual(place, "INSIDE WALL")
            else:
                self.assertIn(place, PLACES_MOVED_TO)
                self.assertNotEqual(place, left)
            roaches, hunger, trips = morning
            outcome = self.check_food(out, place, roaches)
            if outcome == "killed":
                break
            if outcome == "exterminator":
                roaches, hunger = 2, hunger + 1
            elif outcome in ("crawled", "escaped"):
                hunger += 1 if outcome == "crawled" else 2
            else:  # a meal of this nourishment
                hunger = max(0, hunger - outcome)
            if hunger > 19:
                out.take_exactly("YOU DIED OF HUNGER")
                break
            out.take_exactly(PAUSE)
            self.answered_yes()  # whatever it is, it is thrown away
            morning = (roaches * 2 if roaches <= 60000 else roaches, hunger, trips + 1)
        out.take_exactly("YOUR LIFE AS A COCKROACH IS OVER.",
                         "BUT YOUR SPECIES WILL LIVE ON FOREVER.",
                         "YOU LASTED %d TRIPS" % trips,
                         "YOU ARE A %s ROACH." % rating(trips), REPLAY_QUESTION)

    def check_food(self, out, place, roaches):
        """Reads what happened about food; returns "crawled", "escaped",
        "exterminator", "killed", or the nourishment of a meal."""
        line = out.take()
        if place in NO_FOOD:
            self.assertEqual(line, NOTHING_HERE)
            out.take_exactly(CRAWL_ON)
            return "crawled"
        if line == "SOME OTHER ROACH WAS HERE FIRST":
            self.assertGreaterEqual(roaches, 1200, "crowded out of a small colony")
            out.take_exactly(NOTHING_HERE, CRAWL_ON)
            return "crawled"
        food = re.fullmatch(r"YOU SEE SOME (.*)", line)
        self.assertTrue(food and food[1] in NOURISHMENT, line)
        food = food[1]
        out.take_exactly(FOOD_QUESTION)
        if not self.answered_yes():
            out.take_exactly(CRAWL_ON)
            return "crawled"
        line = out.take()
        if line == "QUICKLY, YOU DEVOUR THE " + food:
            return NOURISHMENT[food]
        self.assertEqual(line, "YOU STOP TO EAT THE " + food)
        enemy = out.take("BUT SUDDENLY, A GIANT (.*) APPEARS!!")[len("BUT SUDDENLY, A GIANT "):]
        enemy = enemy[:-len(" APPEARS!!")]
        self.assertIn(enemy, ENEMIES)
        if enemy == "EXTERMINATOR":
            out.take_exactly(*EXTERMINATOR_LINES)
            return "exterminator"
        if out.peek() == ESCAPE_LINES[0]:
            out.take_exactly(*ESCAPE_LINES)
            return "escaped"
        return "killed"  # nothing more: the report follows


if __name__ == "__main__":
    unittest.main()
