"""Typed answers in a real terminal, judged by what the game does with them: at the
food question only an answer of exactly Y makes the roach stop to eat."""

import os
import re
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from harness import TerminalGame, TmuxTerminal  # noqa: E402
from transcript import parse_morning  # noqa: E402
from texts import ATE_PREFIXES, CRAWL_ON, FAREWELL, FOOD_QUESTION  # noqa: E402


def answer_rows(shown, width):
    cells = "? " + shown
    return [cells[i:i + width].rstrip() for i in range(0, len(cells), width)]


class FoodAnswerTest(unittest.TestCase):
    # (keys typed at the food question, the line they leave, whether that means yes)
    CASES = [
        (["Y"], "Y", True),
        (["y"], "y", False),
        (["YES"], "YES", False),
        (["N"], "N", False),
        ([], "", False),
        ([" Y"], " Y", True),                    # leading blanks are skipped
        (["Tab", "Y"], " " * 8 + "Y", True),
        (["Y "], "Y ", False),                   # a blank after it is kept
        (["   "], "   ", False),
        (["Y,NO"], "Y,NO", True),                # the first field only
        (['"Y"'], '"Y"', True),
        (['"Y,N"'], '"Y,N"', False),
        (["N", "BSpace", "Y"], "Y", True),
        (["NY", "Home", "DC"], "Y", True),
        (["NNN", "Escape", "Y"], "Y", True),
        (["Y", "Home", "N"], "NY", False),
        # Return with the cursor inside the line takes all of it, and the line end
        # comes after its last character, here on the second row.
        (["Y", "Left"], "Y", True),
        (["Y", "C-j"], "Y", True),               # a line feed also ends the line
        (["Y," + "x" * 100, "Home"], "Y," + "x" * 100, True),
    ]

    def test_answers(self):
        with TmuxTerminal() as term:
            game = TerminalGame(term)
            asked, screen = game.next_ask()
            for keys, shown, accepts in self.CASES:
                with self.subTest(keys=keys):
                    # Walk on to a food question; a roach killed by an answer
                    # earlier in the table starts a new life.
                    while asked != "food":
                        game.answer("Y" if asked == "replay" else "")
                        asked, screen = game.next_ask()
                    if keys[-1:] == ["C-j"]:
                        term.type(*keys)
                    else:
                        game.answer(*keys)
                    asked, screen = game.next_ask()
                    question = screen.rows.index(FOOD_QUESTION)
                    typed = answer_rows(shown, screen.width)
                    below = question + 1 + len(typed)
                    self.assertEqual(list(screen.rows[question + 1:below]), typed)
                    if accepts:
                        self.assertTrue(screen.rows[below].startswith(ATE_PREFIXES),
                                        "expected a row that starts with one of %r:\n%s"
                                        % (ATE_PREFIXES, screen.dump()))
                    else:
                        self.assertEqual(screen.rows[below], CRAWL_ON, screen.dump())


class TypeAheadTest(unittest.TestCase):
    def setUp(self):
        self.term = TmuxTerminal()
        self.addCleanup(self.term.close)
        self.game = TerminalGame(self.term, record=True)

    def test_keys_for_the_next_asks_wait_for_them(self):
        asked, _ = self.game.next_ask()
        self.assertEqual(asked, "pause")
        # In one go: the first day's pause, the next ask, and a line for the one after.
        self.term.send_keys("Enter", "Enter", "z", "z", "z")
        _, screen = self.game.next_ask(typed="zzz")
        morning = parse_morning(screen.text)
        if morning.trips == 1:
            # The second Enter declined the second day's food.
            question = screen.rows.index(FOOD_QUESTION)
            self.assertEqual(screen.rows[question + 1:question + 3], ("?", CRAWL_ON))
        else:
            self.assertEqual(morning.trips, 2, screen.dump())
        # Only the editor shows typed keys: the terminal itself echoes none (an echo
        # would come first in the output, before the editor's).
        raw = self.term.wait_recorded(lambda raw: raw.count(b"z") >= 3, what="the three z")
        self.assertEqual(raw.count(b"z"), 3)

    def test_yes_and_the_next_answer_typed_together(self):
        food_screen = self.game.play_until("food")
        food_day = parse_morning(food_screen.text).trips
        # What the game writes from now on: the game waits, so its output ends here.
        mark = len(self.term.wait_recorded(lambda raw: raw.endswith(b"? "),
                                            what="the prompt at the end"))
        self.term.send_keys("Y", "Enter", "N", "Enter")

        # The N answers the pause after a meal or an escape, or the replay question
        # after a killing; either way the game goes on without waiting.
        def moved_on(screen):
            if FAREWELL in screen.rows:
                return True
            morning = parse_morning(screen.text)
            return bool(self.game.ask_of(screen) and morning and morning.trips == food_day + 1)

        screen = self.term.wait_for(moved_on, what="the next day, or the end of the game")
        taken_in_order = re.compile(
            rb"Y\r+\n(QUICKLY, YOU DEVOUR THE |YOU STOP TO EAT THE )[^?]*"
            rb"(PRESS RETURN TO CONTINUE|WOULD YOU LIKE TO PLAY AGAIN\? Y/N)\r+\n\? N\r+\n")
        self.term.wait_recorded(lambda raw: taken_in_order.match(raw, mark) is not None,
                                what="Y, its outcome, the next question and N in order")
        if FAREWELL in screen.rows:
            self.assertEqual(self.game.exit_status(), 0)


if __name__ == "__main__":
    unittest.main()
