#!/usr/bin/env python3
"""Console tests of the Windows game in a tmux pane: under Wine, or on Windows in
MSYS2's tmux.

Started from a terminal, Wine gives the program a real console (its conhost drawing on
the terminal), as MSYS2 does on Windows (a pseudo console, ConPTY, between the program
and the terminal), so the game runs in console mode: the screen is cleared, the answer line
is edited in place, keys come as console input records. tmux plays the player and shows
the screen and the cursor (tests/support/tmux.py).

Wine's own limits, which these tests work around or leave out: its terminal input knows
Home and End only as ESC [ H and ESC [ F (not tmux's ESC [ 1 ~ and ESC [ 4 ~); its
console keeps its size when the terminal is resized, so resizing is not tested; and the
beep makes no sound.

usage: console_test.py --game build/windows/roachlife.exe
                       [--launcher build/windows/tests/roachlife_console_launcher.exe]
                       [tests ...]
"""

import argparse
import os
import re
import shlex
import shutil
import unittest

import runner
from runner import WINDOWS_RUN
import texts  # noqa: E402 (runner puts tests/support on the path)
from tmux import TmuxPane  # noqa: E402

WAIT = 20  # seconds for the screen to show what it should
EXIT_MARK = "[exit "

HOME = "\x1b[H"
END = "\x1b[F"

FIRST_DAY = texts.FIRST_DAY_LINES
PROMPT_ROW = len(FIRST_DAY)
SECOND_MORNING_TRIPS = texts.morning_lines(4, 11, 1, "")[3]

GAME = None  # roachlife.exe, from the command line
LAUNCHER = None  # roachlife_console_launcher.exe, from the command line or beside the game


class WineConsole(TmuxPane):
    """The game under Wine in a tmux pane; the shell around it shows its exit status
    (EXIT_MARK, the status and "]") once it has ended."""

    def __init__(self, width=80, height=24, setup=()):
        """setup: options of the console launcher (ConsoleLauncher.cpp) to start the
        game with; none starts it directly."""
        command = [*WINDOWS_RUN, *([LAUNCHER, *setup] if setup else []), GAME]
        program = " ".join(shlex.quote(part) for part in command)
        # Ctrl+C reaches the pane's whole process group; the shell around the game
        # must outlive it to report the game's exit status.
        super().__init__(f"trap : INT; {program}; "
                         f"echo \"{EXIT_MARK}$?]\"; sleep 600",
                         width, height, session="game", timeout=WAIT)

    def expect(self, what, row, text, cursor):
        """Waits until the row shows text (trailing blanks aside) and the cursor stands
        at (column, row), both counted from 0; returns that screen."""
        return self.wait_for(lambda s: s.rows[row] == text.rstrip() and s.cursor == cursor,
                             what="%s: row %d %r, the cursor at %s" % (what, row, text, cursor))

    def wait_for_exit(self):
        """Waits for the game to end; returns the screen and the row of its exit status."""
        screen = self.wait_for(lambda s: any(EXIT_MARK in row for row in s.rows),
                               what="the game to end")
        return screen, next(i for i, row in enumerate(screen.rows) if EXIT_MARK in row)


def asked(screen):
    """The question the game asks, when it waits at an empty answer line."""
    x, y = screen.cursor
    if x != 2 or screen.rows[y] != "?" or y == 0:
        return None
    return screen.rows[y - 1]


class ConsoleTest(unittest.TestCase):
    def console(self, **options):
        """The game on a console of its own (see WineConsole), closed after the test."""
        console = WineConsole(**options)
        self.addCleanup(console.close)
        return console

    def first_prompt(self, console):
        return console.expect("the first prompt", PROMPT_ROW, "? ", (2, PROMPT_ROW))

    def test_the_first_day_on_a_cleared_screen(self):
        screen = self.first_prompt(self.console())
        self.assertEqual(screen.rows[:PROMPT_ROW], FIRST_DAY, screen.dump())
        self.assertFalse(any(screen.rows[PROMPT_ROW + 1:]),
                         "expected blank rows below the prompt:\n" + screen.dump())

    def test_the_editing_keys(self):
        console = self.console()
        row = PROMPT_ROW
        self.first_prompt(console)
        console.send_text("AB")
        console.send_keys("Left", "Left")
        console.send_text("X")
        console.expect("X inserted before AB", row, "? XAB", (3, row))
        console.send_text(HOME)
        console.expect("Home", row, "? XAB", (2, row))
        console.send_keys("Left")  # at the start: nothing
        console.send_text(END)
        console.expect("End", row, "? XAB", (5, row))
        console.send_keys("Right")  # at the end: nothing
        console.send_keys("BSpace")
        console.expect("Backspace at the end", row, "? XA", (4, row))
        console.send_keys("DC")  # Delete at the end beeps and changes nothing
        console.send_text(HOME)
        console.send_keys("BSpace")  # Backspace at the start: nothing
        console.send_keys("DC")
        console.expect("Delete at the start", row, "? A", (2, row))
        console.send_keys("Escape")
        console.expect("Esc clears the line", row, "? ", (2, row))
        console.send_keys("Tab")
        console.send_text("Y")
        console.expect("Tab and Y", row, "? " + " " * 8 + "Y", (11, row))
        console.send_text(HOME)
        console.send_keys("Right", "Right")
        console.send_keys("Enter")  # the line is taken whole, wherever the cursor stands
        console.wait_for(lambda s: s.rows[3] == SECOND_MORNING_TRIPS and asked(s) is not None,
                         what="the second day")

    def test_a_line_longer_than_the_row(self):
        for name, setup in (("a console that wraps at once", ()),
                            ("a console that holds the cursor on a full row's last cell",
                             ("--hold-wrap",))):
            with self.subTest(name):
                self.check_long_line(self.console(setup=setup))

    def check_long_line(self, console):
        row = PROMPT_ROW
        full = "? " + "C" * 78
        self.first_prompt(console)
        console.send_text("C" * 78)  # fills the row exactly: the cursor goes on to the next
        console.expect("a full row", row, full, (0, row + 1))
        console.send_text("DE")
        console.expect("the line going on below", row + 1, "DE", (2, row + 1))
        console.send_keys("Up")  # 80 characters before the cursor: one row up, same column
        console.expect("Up", row, full, (2, row))
        console.send_keys("Down")
        console.expect("Down", row + 1, "DE", (2, row + 1))
        console.send_text(HOME)
        console.send_keys("Up")  # nothing above
        console.expect("Home", row, full, (2, row))
        console.send_keys("DC")  # the rest of the line pulls back across the row end
        console.expect("Delete pulling back", row + 1, "E", (2, row))
        console.send_text(END)
        console.expect("End", row + 1, "E", (1, row + 1))
        console.send_keys("BSpace", "BSpace", "BSpace")
        screen = console.expect("Backspace across the row end", row, "? " + "C" * 76, (78, row))
        self.assertEqual(screen.rows[row + 1], "", "expected the row below blanked:\n"
                         + screen.dump())
        console.send_text("W" * 5)
        console.expect("wrapping again", row + 1, "WWW", (3, row + 1))
        console.send_keys("Enter")
        screen = console.wait_for(lambda s: s.rows[0] == FIRST_DAY[0]
                                  and s.rows[3] == SECOND_MORNING_TRIPS
                                  and asked(s) is not None, what="the second day")
        self.assertFalse([r for r in screen.rows if "CCCC" in r or "WWWW" in r],
                         "expected the screen cleared:\n" + screen.dump())

    def test_the_consoles_colours_are_kept(self):
        """Yellow on blue stays yellow on blue: text, blanked rows and the edited line."""
        console = self.console(setup=["--attribute", "1e"])
        self.first_prompt(console)
        console.send_text("ABC")
        console.send_keys("BSpace")
        console.expect("typing", PROMPT_ROW, "? AB", (4, PROMPT_ROW))
        # With -e tmux writes a colour change wherever one occurs, and with -N it keeps
        # each row's trailing blanks: one colour all over means one change, at the start.
        shown = console.capture("-e", "-N")
        changes = list(re.finditer(r"\x1b\[[0-9;]*m", shown))
        first_text = re.search(r"[^\x1b\[0-9;m]", shown).start()
        self.assertTrue(changes and all(change.start() < first_text for change in changes),
                        "expected one colour all over, saw it change: %r" % shown[:300])
        opening = "".join(change.group() for change in changes)
        self.assertTrue("44" in opening and "93" in opening,
                        "expected yellow (93) on blue (44), saw %r" % opening)

    def test_modified_cursor_keys_are_ignored(self):
        """The cursor keys with Ctrl or Shift are combinations the editor does not know,
        as on a Unix terminal. (Alt with a key, which tmux sends as ESC and the key, is
        a case of the terminals' contract, tests/contract/terminal_contract.py.)"""
        console = self.console()
        row = PROMPT_ROW
        self.first_prompt(console)
        console.send_text("GHIYZ")
        console.expect("typing", row, "? GHIYZ", (7, row))
        console.send_keys("C-Left", "S-Left", "C-Home")
        console.send_text("!")
        console.expect("Ctrl+Left, Shift+Left and Ctrl+Home ignored", row, "? GHIYZ!", (8, row))

    def test_a_small_window_scrolls(self):
        console = self.console(width=80, height=6)
        screen = console.expect("the prompt on the bottom row", 5, "? ", (2, 5))
        self.assertEqual(screen.rows[:5], FIRST_DAY[-5:], "expected the first day scrolled "
                         "up to its last 5 rows:\n" + screen.dump())

    def play_lives(self, console, replay_answers):
        """Plays lives declining every food until the replay question has had all the
        answers."""
        answers = list(replay_answers)
        while answers:
            screen = console.wait_for(lambda s: asked(s) is not None, what="a question")
            question = texts.QUESTIONS.get(asked(screen))
            self.assertIsNotNone(question, "expected one of the game's questions:\n"
                                 + screen.dump())
            row = screen.cursor[1]
            if question == "replay":
                self.assertEqual(screen.rows[row - 5:row], texts.report_lines(9),
                                 "the report of a life that declined every food:\n"
                                 + screen.dump())
                reply = answers.pop(0)
            else:
                reply = "N" if question == "food" else ""
            console.send_text(reply)
            console.expect("the answer's echo", row, "? " + reply, (2 + len(reply), row))
            console.send_keys("Enter")
            console.wait_for(lambda s: s.rows != screen.rows or s.cursor != screen.cursor,
                             what="the game to go on")

    def test_two_lives_replay_and_farewell(self):
        console = self.console()
        self.play_lives(console, ["Y"])
        console.wait_for(lambda s: s.rows[:PROMPT_ROW] == FIRST_DAY and asked(s) == FIRST_DAY[-1],
                         what="a new game")
        self.play_lives(console, ["N"])
        screen, end = console.wait_for_exit()
        self.assertEqual((screen.rows[end - 1], screen.rows[end]),
                         (texts.FAREWELL, EXIT_MARK + "0]"),
                         "expected the farewell and exit status 0:\n" + screen.dump())

    def test_keys_typed_ahead_wait_for_the_next_ask(self):
        """Keys typed before the next ask waits for them are kept for it, in order."""
        console = self.console()
        self.first_prompt(console)
        console.send_keys("Enter")
        console.send_text("XY")
        console.send_keys("Left")
        console.wait_for(lambda s: s.rows[0] == FIRST_DAY[0] and s.rows[3] == SECOND_MORNING_TRIPS
                         and s.cursor_row() == "? XY" and s.cursor[0] == 3,
                         what="the second day with XY typed, the cursor on the Y")

    def test_ctrl_c_ends_the_game_at_once(self):
        console = self.console()
        self.first_prompt(console)
        console.send_text("AB")
        console.expect("typing", PROMPT_ROW, "? AB", (4, PROMPT_ROW))
        console.send_keys("C-c")
        screen, _ = console.wait_for_exit()
        self.assertEqual(screen.rows[:PROMPT_ROW], FIRST_DAY,
                         "expected nothing written on the way out:\n" + screen.dump())
        self.assertTrue(screen.rows[PROMPT_ROW].startswith("? AB"),
                        "expected nothing written on the way out:\n" + screen.dump())


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--game", help="roachlife.exe")
    parser.add_argument("--launcher", help="roachlife_console_launcher.exe "
                        "(default: tests/ beside the game)")
    options = runner.parse_options(parser, files=("game",))
    if shutil.which("tmux") is None:
        parser.error("tmux is not installed")
    global GAME, LAUNCHER
    GAME = os.path.abspath(options.game)
    LAUNCHER = os.path.abspath(options.launcher or os.path.join(
        os.path.dirname(GAME), "tests", "roachlife_console_launcher.exe"))
    if not os.path.isfile(LAUNCHER):
        parser.error("--launcher: not a file: %s" % LAUNCHER)
    runner.run_tests(options)


if __name__ == "__main__":
    main()
