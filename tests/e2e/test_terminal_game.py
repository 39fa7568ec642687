"""Whole games in a real terminal: the screen of every day, the end of a life, the
replay, Ctrl+C, and the terminal left as it was found."""

import os
import re
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from harness import ALTERNATE_SCREEN_RE, SGR_RE, TerminalGame, TmuxTerminal  # noqa: E402
from transcript import parse_morning  # noqa: E402
from texts import (  # noqa: E402
    CRAWL_ON, FAREWELL, FIRST_DAY, FOOD_QUESTION, PAUSE, PLACES_MOVED_TO, REPLAY_QUESTION,
)

FIRST_DAY_ROWS = FIRST_DAY.decode().split("\r\n")[:-1] + ["?"]
REPORT_ROWS = [
    "YOUR LIFE AS A COCKROACH IS OVER.",
    "BUT YOUR SPECIES WILL LIVE ON FOREVER.",
    "YOU LASTED 9 TRIPS",
    "YOU ARE A NOT VERY SMART ROACH.",
    REPLAY_QUESTION,
    "?",
]


class TerminalGameTestCase(unittest.TestCase):
    def setUp(self):
        self.term = TmuxTerminal()
        self.addCleanup(self.term.close)

    def padded(self, rows):
        return tuple(rows) + ("",) * (self.term.height - len(rows))

    def assert_terminal_restored(self, game):
        before, after = game.modes()
        self.assertEqual(before, after, "stty -g before and after the game")
        # Both the shell's line editor and its plain read echo only when the
        # terminal's echo is on.
        self.term.send_text('read -r line; echo "got:$line"')
        self.term.wait_for('read -r line; echo "got:$line"', what="the typed command's echo")
        self.term.send_keys("Enter")
        self.term.wait_for(lambda s: s.cursor_row() == "", what="read to wait")
        self.term.send_text("typed back")
        self.term.wait_for(lambda s: s.cursor_row() == "typed back", what="the echo of read")
        self.term.send_keys("Enter")
        self.term.wait_for("got:typed back")

    def assert_plain_output(self):
        raw = self.term.wait_recorded(re.compile(rb"EXIT=\d"))
        self.assertEqual(SGR_RE.findall(raw), [], "colour sequences")
        self.assertEqual(ALTERNATE_SCREEN_RE.findall(raw), [], "alternate screen")


class WholeLifeTest(TerminalGameTestCase):
    def test_declining_every_food_to_the_farewell(self):
        self.term.shell("seq 1 40")  # leftovers that every new day must clear away
        game = TerminalGame(self.term, record=True)
        day_answers = ["N", ""]  # both decline
        places = []
        while True:
            asked, screen = game.next_ask()
            morning = parse_morning(screen.text)
            if len(places) == morning.trips:  # the first ask of a new day
                self.check_morning(screen, morning, places)
                places.append(morning.place)
            if asked == "replay":
                break
            if asked == "food":
                game.answer(day_answers[len(places) % 2])
            else:
                self.assertEqual(asked, "pause")
                game.answer()
        self.assertEqual(len(places), 10)

        # The report follows the death directly, on the same screen.
        died = screen.rows.index("YOU DIED OF HUNGER")
        self.assertEqual(screen.rows[died - 1], CRAWL_ON)
        self.assertEqual(screen.rows[died + 1:died + 1 + len(REPORT_ROWS)], tuple(REPORT_ROWS))
        self.assertFalse(any(screen.rows[died + 1 + len(REPORT_ROWS):]),
                         "expected nothing below the report:\n" + screen.dump())
        self.assertEqual(screen.cursor, (2, died + len(REPORT_ROWS)))

        game.answer("N")
        self.assertEqual(game.exit_status(), 0)
        screen = self.term.screen()
        end = died + len(REPORT_ROWS)
        self.assertEqual(screen.rows[end:end + 2], ("? N", FAREWELL))
        self.assertTrue(screen.rows[end + 2].startswith(self.term.PROMPT),
                        "expected the shell's prompt below the farewell:\n" + screen.dump())
        self.assert_plain_output()
        self.assert_terminal_restored(game)

    def check_morning(self, screen, morning, places):
        """A new day's first screen: cleared, the report at the top, and nothing on
        it but the day's own rows."""
        n = len(places) + 1
        self.assertEqual((morning.roaches, morning.hunger, morning.trips),
                         (2 ** n, 9 + n, n - 1), screen.dump())
        if n == 1:
            self.assertEqual(morning.place, "INSIDE WALL")
        else:
            self.assertIn(morning.place, PLACES_MOVED_TO)
            self.assertNotEqual(morning.place, places[-1])
        rows = [
            "GOOD MORNING, ROACH.",
            "THERE ARE NOW %d ROACHES IN THE KITCHEN." % morning.roaches,
            "YOUR HUNGER LEVEL IS %d" % morning.hunger,
            "YOU HAVE MADE %d TRIPS FOR FOOD" % morning.trips,
            "",
            "YOU ARE NOW " + morning.place,
        ]
        if morning.place in ("INSIDE WALL", "ON CEILING"):
            rows += ["THERE'S NOTHING TO EAT HERE.", CRAWL_ON]
            rows += ["YOU DIED OF HUNGER"] + REPORT_ROWS if n == 10 else [PAUSE, "?"]
        else:
            rows += [screen.rows[6], FOOD_QUESTION, "?"]
            self.assertRegex(screen.rows[6], r"^YOU SEE SOME [A-Z ]+$")
        self.assertEqual(screen.rows, self.padded(rows), screen.dump())


class InputFromAFileTest(TerminalGameTestCase):
    def test_screen_without_prompts_when_input_is_not_the_terminal(self):
        # Every answer is empty at once; the days still clear the screen, but no ask
        # shows anything: no "? ", no echo, no line end.
        game = TerminalGame(self.term, args="</dev/null")
        self.assertEqual(game.exit_status(), 0)
        screen = self.term.screen()
        self.assertEqual(screen.rows[0], "GOOD MORNING, ROACH.")
        self.assertEqual(parse_morning(screen.text).trips, 9)
        if FOOD_QUESTION in screen.rows:
            question = screen.rows.index(FOOD_QUESTION)
            self.assertEqual(screen.rows[question + 1], CRAWL_ON)
        question = screen.rows.index(REPLAY_QUESTION)
        self.assertEqual(screen.rows[question + 1], FAREWELL)
        self.assertFalse([row for row in screen.rows if row.startswith("?")], screen.dump())


class ReplayTest(TerminalGameTestCase):
    def test_Y_clears_the_screen_for_a_new_first_morning(self):
        game = TerminalGame(self.term, record=True)
        game.play_until("replay", food_answer=[""])
        game.answer("Y")
        asked, screen = game.next_ask()
        self.assertEqual(asked, "pause")
        self.assertEqual(screen.rows, self.padded(FIRST_DAY_ROWS), screen.dump())
        self.assertEqual(screen.cursor, (2, len(FIRST_DAY_ROWS) - 1))
        self.term.send_keys("C-c")
        game.exit_status()
        self.assert_plain_output()


class InterruptTest(TerminalGameTestCase):
    def test_ctrl_c_at_a_prompt_ends_the_game_at_once(self):
        for keys, shown in (([], ""), (["half an answer", "Left", "Left"], "half an answer")):
            with self.subTest(keys=keys):
                self.term.shell("clear")
                game = TerminalGame(self.term)
                _, screen = game.next_ask()
                self.term.type(*keys)
                ask_row = screen.cursor[1]
                self.term.wait_for(lambda s: s.rows[ask_row] == ("? " + shown).rstrip())
                self.term.send_keys("C-c")
                self.assertEqual(game.exit_status(), 130)  # ended by SIGINT
                after = self.term.screen()
                # The game's screen stays as it was, and nothing is added to it (no
                # message, no echo of the key) before the shell's prompt.
                self.assertEqual(after.rows[:ask_row + 1],
                                 screen.rows[:ask_row] + (("? " + shown).rstrip(),))
                prompt_row = next(i for i, row in enumerate(after.rows)
                                  if row.startswith(self.term.PROMPT.rstrip()))
                self.assertFalse(any(after.rows[ask_row + 1:prompt_row]), after.dump())
                self.assert_terminal_restored(game)


if __name__ == "__main__":
    unittest.main()
