"""Resizes and continues while the game waits for a typed line, in tmux, a terminal
that reflows its rows to a new width.

After each the game paints its screen again from its own state, whatever tmux made of
the old rows: the day's text re-wrapped at the new width, then the prompt and the line
exactly once, nothing below, and the cursor on the cell of the line's position. Every
row and the cursor are checked after every step, and the answer taken at the end.

A line exactly as long as the window is wide and its line end are one row, as every
terminal shows them: on the first paint, in every repaint, and for a typed line once it
is finished.
"""

import os
import re
import signal
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from harness import (  # noqa: E402
    CLEAR, TerminalGame, TmuxTerminal, answer_rows, game_pid, resize_and_wait_for_paints, rows_at,
    wait_for_paints,
)
from texts import (  # noqa: E402
    ATE_PREFIXES, FIRST_DAY_LINES, PAUSE, morning_lines, roaches_line,
)


def expect_rows(term, rows, cursor):
    """Waits until the pane shows exactly rows, and nothing below, with the cursor at
    cursor (column, row)."""
    wanted = tuple(rows + [""] * (term.height - len(rows)))
    return term.wait_for(
        lambda s: s.rows == wanted and s.cursor == cursor,
        what="at width %d these rows, the cursor at column %d, row %d:\n%s"
        % (term.width, *cursor, "\n".join("%2d|%s" % r for r in enumerate(rows))))


def stop_resize_and_fg(term, width):
    """Ctrl+Z, a resize while the game is stopped, then fg. The shell is the terminal's
    foreground job meanwhile, so the resize signal goes to the shell alone."""
    term.send_keys("C-z")
    prompt = term.PROMPT.rstrip()
    term.wait_for(lambda s: "Stopped" in s.text and s.cursor_row() == prompt,
                  what="the shell to report the stopped game")
    term.resize(width)
    term.send_text("fg")
    term.send_keys("Enter")


class AskTestCase(unittest.TestCase):
    """The game at its first food question in an 80x24 tmux, its output recorded."""

    def setUp(self):
        self.term = TmuxTerminal(width=80)
        self.addCleanup(self.term.close)
        self.game = TerminalGame(self.term, record=True)
        screen = self.game.play_until("food")
        self.day = list(screen.rows[:screen.cursor[1]])  # nothing wraps at 80 columns
        raw = self.term.wait_recorded(re.compile(rb"\(Y/N\)\r*\n\? $"))
        self.paints = raw.count(CLEAR)

    def expect(self, line, position):
        """Waits until every row shows the day's text and then the prompt and line,
        wrapped at the window's width, and the cursor stands on the cell of position."""
        expect_rows(self.term, *answer_rows(self.day, line, position, self.term.width))

    def resize(self, width):
        """Resizes the window and waits until the game has begun to paint it again."""
        self.paints += 1
        resize_and_wait_for_paints(self.term, width, self.paints)

    def wait_for_repaint(self, after):
        self.paints += 1
        wait_for_paints(self.term, self.paints, after)

    def finish_with_yes(self):
        """Return takes the line, whose first field is Y: the roach stops to eat."""
        self.term.send_keys("Enter")
        self.term.wait_for(lambda s: any(row.startswith(ATE_PREFIXES) for row in s.rows),
                           what="the game to take the answer Y")


class ResizeTest(AskTestCase):
    def test_a_long_line_through_narrower_and_wider_windows(self):
        line = "Y," + "".join(chr(ord("a") + i % 26) for i in range(98))  # 100 bytes
        self.term.send_text(line)
        self.expect(line, 100)
        for width in (60, 100, 33, 80, 45, 20, 120, 33):
            with self.subTest(width=width):
                self.resize(width)
                self.expect(line, 100)
        # At 33 columns position 31 is the first cell of the line's second row.
        self.term.send_keys("Home")
        self.expect(line, 0)
        self.term.send_keys(*["Right"] * 31)
        self.expect(line, 31)
        self.term.send_keys("BSpace")  # takes the last cell of the prompt's row
        line = line[:30] + line[31:]
        self.expect(line, 30)
        self.term.send_keys("End", "BSpace")
        line = line[:-1]
        self.expect(line, 98)
        self.resize(80)
        self.expect(line, 98)
        self.finish_with_yes()

    def test_a_line_that_ends_exactly_at_a_row_end(self):
        line = "Y," + "x" * 76  # with the prompt, 80 cells: one full row
        self.term.send_text(line)
        self.expect(line, 78)
        for width in (40, 20, 60, 16, 80):
            with self.subTest(width=width):
                self.resize(width)
                self.expect(line, 78)
        self.term.send_keys("BSpace")
        self.expect(line[:-1], 77)
        self.term.send_text("z")
        line = line[:-1] + "z"
        self.expect(line, 78)
        self.term.send_keys("Home")
        self.expect(line, 0)
        self.resize(40)
        self.expect(line, 0)
        self.term.send_keys("End")
        self.expect(line, 78)
        self.finish_with_yes()


    def test_a_typed_line_that_fills_its_row_is_followed_by_the_next_line(self):
        self.resize(41)  # the food question's length
        self.expect("", 0)
        line = "Y," + "x" * 37  # with the prompt, 41 cells: the cursor on the row below
        self.term.send_text(line)
        self.expect(line, len(line))
        self.game.answer()
        _, first_paint = self.game.next_ask(kinds=("pause", "replay"))
        answer_row = first_paint.rows.index("? " + line)
        self.assertTrue(first_paint.rows[answer_row + 1].startswith(ATE_PREFIXES),
                        "expected the meal or the encounter right below the answer:\n"
                        + first_paint.dump())
        for width in (80, 41):
            self.resize(width)
        expect_rows(self.term, list(first_paint.rows), first_paint.cursor)


class ContinueTest(AskTestCase):
    def test_a_continue_without_a_stop_paints_the_screen_again(self):
        line = "Y," + "c" * 198  # three rows and a bit
        self.term.send_text(line)
        self.term.send_keys(*["Left"] * 30)  # the cursor on the line's third row
        self.expect(line, 170)
        os.kill(game_pid(self.term), signal.SIGCONT)
        self.wait_for_repaint("a SIGCONT")
        self.expect(line, 170)
        self.term.send_keys("End")
        self.expect(line, 200)
        self.finish_with_yes()

    def test_a_resize_while_stopped_shows_at_fg(self):
        # At a stale width of 80 the cursor would stand in column 40, not 20.
        line = "Y," + "s" * 118  # 120 bytes
        self.term.send_text(line)
        self.term.send_keys("Left", "Left")
        self.expect(line, 118)
        stop_resize_and_fg(self.term, 50)
        self.wait_for_repaint("fg")
        self.expect(line, 118)
        self.term.send_keys("End")
        self.expect(line, 120)
        self.finish_with_yes()


class FullRowTest(unittest.TestCase):
    def test_a_line_as_long_as_the_width_is_one_row(self):
        # At 30 columns "YOU HAVE MADE 0 TRIPS FOR FOOD" is followed by the one empty
        # line of the report, not by two empty rows; each width is a line's length.
        with TmuxTerminal(width=30) as term:
            TerminalGame(term, record=True)
            expect_rows(term, *answer_rows(FIRST_DAY_LINES, "", 0, 30))
            # The first day is the first paint; each resize paints the screen again.
            for paints, width in enumerate((39, 20, 43, 24, 28, 23, 30), start=2):
                with self.subTest(width=width):
                    resize_and_wait_for_paints(term, width, paints)
                    expect_rows(term, *answer_rows(FIRST_DAY_LINES, "", 0, width))


class StreamInputTest(unittest.TestCase):
    def test_the_width_is_followed_while_the_answers_come_from_a_stream(self):
        # Without the new width the console would take "YOUR HUNGER LEVEL IS" for a
        # full row of the old one and show the hunger on the row below it.
        for name, resize in (("a resize", lambda term: term.resize(80)),
                             ("a resize while stopped", lambda term: stop_resize_and_fg(term, 80))):
            with self.subTest(name), TmuxTerminal(width=20) as term:
                term.shell("mkfifo answers")
                game = TerminalGame(term, args="<answers")
                answers = os.open(term.path("answers"), os.O_WRONLY)
                try:
                    first_rows = tuple(rows_at(FIRST_DAY_LINES, 20)[:4])
                    term.wait_for(lambda s: s.rows[:4] == first_rows and PAUSE in s.text,
                                  what="the first day at 20")
                    resize(term)
                    os.write(answers, b"\n")
                    screen = term.wait_for(roaches_line(4), what="the second day")
                    self.assertEqual(screen.rows[:3], morning_lines(4, 11, 1, "")[:3],
                                     screen.dump())
                finally:
                    os.close(answers)
                self.assertEqual(game.exit_status(), 0)


if __name__ == "__main__":
    unittest.main()
