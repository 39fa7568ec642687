#!/usr/bin/env python3
"""Console tests of the Windows game under Wine, in a tmux pane.

Started from a terminal, Wine gives the program a real console (its conhost drawing on
the terminal), so the game runs in console mode: the screen is cleared, the answer line
is edited in place, keys come as console input records. tmux plays the player and shows
the screen and the cursor.

Wine's own limits, which these tests work around or leave out: its terminal input knows
Home and End only as ESC [ H and ESC [ F (not tmux's ESC [ 1 ~ and ESC [ 4 ~); its
console keeps its size when the terminal is resized, so resizing is not tested; and the
beep makes no sound.

usage: console_test.py --game build/windows/roachlife.exe
                       [--launcher build/windows/tests/roachlife_console_launcher.exe]
"""

import argparse
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import time

import checklist
from checklist import Failure

HERE = os.path.dirname(os.path.abspath(__file__))
# The game's own texts, from the catalogue that every Python test shares.
sys.path.insert(0, os.path.join(HERE, os.pardir, "support"))
import texts  # noqa: E402

WINE_RUN = os.path.join(HERE, "wine-run.sh")
WAIT = 20  # seconds for the screen to show what it should
EXIT_MARK = "[exit "

HOME = "\x1b[H"
END = "\x1b[F"

FIRST_DAY = list(texts.FIRST_DAY_LINES)
PROMPT_ROW = len(FIRST_DAY)



class Pane:
    """The game in a tmux pane of a tmux server of its own, with its socket in a
    directory of its own."""

    def __init__(self, game, width=80, height=24, setup=()):
        """setup: options of the console launcher (ConsoleLauncher.cpp) to start the
        game with; none starts it directly."""
        self.home = tempfile.mkdtemp(prefix="roachlife-wine-")
        self.socket = os.path.join(self.home, "tmux.socket")
        self.width, self.height = width, height
        command = [launcher_of(game), *setup, game] if setup else [game]
        program = " ".join(shlex.quote(part) for part in command)
        # Ctrl+C reaches the pane's whole process group; the shell around the game
        # must outlive it to report the game's exit status.
        inner = (f"trap : INT; {shlex.quote(WINE_RUN)} {program}; "
                 f"echo \"{EXIT_MARK}$?]\"; sleep 600")
        self.tmux("new-session", "-d", "-s", "game", "-x", str(width), "-y", str(height),
                  "sh", "-c", inner)

    def tmux(self, *args):
        done = subprocess.run(["tmux", "-S", self.socket, "-f", "/dev/null", *args],
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        if done.returncode != 0:
            raise Failure(f"tmux {' '.join(args)}: {done.stderr.strip()}")
        return done.stdout

    def close(self):
        subprocess.run(["tmux", "-S", self.socket, "kill-server"], stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        shutil.rmtree(self.home, ignore_errors=True)

    def rows(self, *options):
        shown = self.tmux("capture-pane", "-p", *options, "-t", "game").split("\n")
        shown = (shown + [""] * self.height)[: self.height]
        return [row.rstrip() for row in shown]

    def cursor(self):
        x, y = self.tmux("display-message", "-p", "-t", "game", "#{cursor_x} #{cursor_y}").split()
        return int(x), int(y)

    def type(self, text):
        self.tmux("send-keys", "-t", "game", "-l", text)

    def press(self, *keys):
        self.tmux("send-keys", "-t", "game", *keys)

    def wait_for(self, what, condition):
        deadline = time.monotonic() + WAIT
        while True:
            rows, cursor = self.rows(), self.cursor()
            if condition(rows, cursor):
                return rows, cursor
            if time.monotonic() > deadline:
                raise Failure(f"waited for {what}; the screen (cursor {cursor}):\n" +
                              "\n".join(f"  |{row}" for row in rows))
            time.sleep(0.05)

    def expect(self, what, row_number, text, cursor):
        """Waits until the row shows text (trailing blanks aside) and the cursor stands
        at (column, row), both counted from 0."""
        return self.wait_for(what, lambda rows, at: rows[row_number] == text.rstrip()
                             and at == cursor)

    def exited(self):
        return any(EXIT_MARK in row for row in self.rows())


LAUNCHER = None  # roachlife_console_launcher.exe, set from the command line


def launcher_of(game):
    launcher = LAUNCHER or os.path.join(os.path.dirname(game), "tests",
                                        "roachlife_console_launcher.exe")
    if not os.path.isfile(launcher):
        raise Failure(f"not found: {launcher}")
    return launcher


def prompt_of(rows, cursor):
    """The question the game asks, when it waits at an empty answer line."""
    x, y = cursor
    if x != 2 or rows[y] != "?" or y == 0:
        return None
    return rows[y - 1]


# ---------------------------------------------------------------- the tests


def first_day_test(game):
    pane = Pane(game)
    try:
        rows, _ = pane.expect("the first prompt", PROMPT_ROW, "? ", (2, PROMPT_ROW))
        if rows[:PROMPT_ROW] != FIRST_DAY:
            raise Failure("the first day reads:\n" + "\n".join(rows[:PROMPT_ROW]))
        if any(rows[PROMPT_ROW + 1:]):
            raise Failure("rows below the prompt are not blank")
    finally:
        pane.close()


def editing_test(game):
    pane = Pane(game)
    row = PROMPT_ROW
    try:
        pane.expect("the first prompt", row, "? ", (2, row))
        pane.type("AB")
        pane.press("Left", "Left")
        pane.type("X")
        pane.expect("X inserted before AB", row, "? XAB", (3, row))
        pane.type(HOME)
        pane.expect("Home", row, "? XAB", (2, row))
        pane.press("Left")  # at the start: nothing
        pane.type(END)
        pane.expect("End", row, "? XAB", (5, row))
        pane.press("Right")  # at the end: nothing
        pane.press("BSpace")
        pane.expect("Backspace at the end", row, "? XA", (4, row))
        pane.press("DC")  # Delete at the end beeps and changes nothing
        pane.type(HOME)
        pane.press("BSpace")  # Backspace at the start: nothing
        pane.press("DC")
        pane.expect("Delete at the start", row, "? A", (2, row))
        pane.press("Escape")
        pane.expect("Esc clears the line", row, "? ", (2, row))
        pane.press("Tab")
        pane.type("Y")
        pane.expect("Tab and Y", row, "? " + " " * 8 + "Y", (11, row))
        pane.type(HOME)
        pane.press("Right", "Right")
        pane.press("Enter")  # the line is taken whole, wherever the cursor stands
        pane.wait_for("the second day", lambda rows, at: rows[3] == "YOU HAVE MADE 1 TRIPS FOR FOOD"
                      and prompt_of(rows, at) is not None)
    finally:
        pane.close()


def long_line_test(game, setup=()):
    pane = Pane(game, setup=setup)
    row = PROMPT_ROW
    full = "? " + "C" * 78
    try:
        pane.expect("the first prompt", row, "? ", (2, row))
        pane.type("C" * 78)  # fills the row exactly: the cursor goes on to the next row
        pane.expect("a full row", row, full, (0, row + 1))
        pane.type("DE")
        pane.expect("the line going on below", row + 1, "DE", (2, row + 1))
        pane.press("Up")  # 80 characters before the cursor: one row up, same column
        pane.expect("Up", row, full, (2, row))
        pane.press("Down")
        pane.expect("Down", row + 1, "DE", (2, row + 1))
        pane.type(HOME)
        pane.press("Up")  # nothing above
        pane.expect("Home", row, full, (2, row))
        pane.press("DC")  # the rest of the line pulls back across the row end
        pane.expect("Delete pulling back", row + 1, "E", (2, row))
        pane.type(END)
        pane.expect("End", row + 1, "E", (1, row + 1))
        pane.press("BSpace", "BSpace", "BSpace")
        pane.expect("Backspace across the row end", row, "? " + "C" * 76, (78, row))
        rows = pane.rows()
        if rows[row + 1]:
            raise Failure("the row below was not blanked: " + rows[row + 1])
        pane.type("W" * 5)
        pane.expect("wrapping again", row + 1, "WWW", (3, row + 1))
        pane.press("Enter")
        rows, _ = pane.wait_for("the second day", lambda rows, at: rows[0] == FIRST_DAY[0] and
                                rows[3] == "YOU HAVE MADE 1 TRIPS FOR FOOD" and
                                prompt_of(rows, at) is not None)
        if any("CCCC" in r or "WWWW" in r for r in rows):
            raise Failure("the screen was not cleared:\n" + "\n".join(rows))
    finally:
        pane.close()


def alt_key_test(game):
    """Alt with a key (tmux sends ESC and the key, which the console reports as the key
    with Alt held) is ignored, not taken for Esc and the key; so are the cursor keys
    with Ctrl or Shift."""
    pane = Pane(game)
    row = PROMPT_ROW
    try:
        pane.expect("the first prompt", row, "? ", (2, row))
        pane.type("GHIY")
        pane.expect("typing", row, "? GHIY", (6, row))
        pane.press("M-.", "M-b")
        pane.type("Z")
        pane.expect("Alt+. and Alt+B ignored", row, "? GHIYZ", (7, row))
        # Modified cursor keys are other combinations too, as on a Unix terminal.
        pane.press("C-Left", "S-Left", "C-Home")
        pane.type("!")
        pane.expect("Ctrl+Left, Shift+Left and Ctrl+Home ignored", row, "? GHIYZ!", (8, row))
    finally:
        pane.close()


def small_window_test(game):
    pane = Pane(game, width=80, height=6)
    try:
        rows, _ = pane.expect("the prompt on the bottom row", 5, "? ", (2, 5))
        if rows[:5] != FIRST_DAY[-5:]:
            raise Failure("the screen did not scroll as it should:\n" + "\n".join(rows))
    finally:
        pane.close()


def whole_game(pane, replay_answers):
    """Plays lives declining every food until the replay question has had all the
    answers; returns the screen after the last one."""
    answers = list(replay_answers)
    lives = 0
    while answers:
        rows, cursor = pane.wait_for("a question", lambda r, c: prompt_of(r, c) is not None)
        question = prompt_of(rows, cursor)
        if question == "WOULD YOU LIKE TO PLAY AGAIN? Y/N":
            lives += 1
            if rows[cursor[1] - 3] != "YOU LASTED 9 TRIPS":
                raise Failure("the report reads:\n" + "\n".join(rows))
            reply = answers.pop(0)
        elif question == "DO YOU WANT TO STICK AROUND TO EAT? (Y/N)":
            reply = "N"
        elif question == "PRESS RETURN TO CONTINUE":
            reply = ""
        else:
            raise Failure("an unknown question: " + question)
        pane.type(reply)
        pane.expect("the answer's echo", cursor[1], "? " + reply, (2 + len(reply), cursor[1]))
        pane.press("Enter")
        pane.wait_for("the game to go on", lambda r, c: r != rows or c != cursor)
    return lives


def replay_test(game):
    pane = Pane(game)
    try:
        whole_game(pane, ["Y"])
        pane.wait_for("a new game", lambda r, c: r[:PROMPT_ROW] == FIRST_DAY and
                      prompt_of(r, c) == FIRST_DAY[-1])
        whole_game(pane, ["N"])
        rows, _ = pane.wait_for("the end", lambda r, c: pane.exited())
        at = next(i for i, r in enumerate(rows) if EXIT_MARK in r)
        if rows[at - 1] != "BYE-BYE ROACH!" or not rows[at].startswith(EXIT_MARK + "0]"):
            raise Failure("the game did not end with the farewell and status 0:\n" +
                          "\n".join(rows))
    finally:
        pane.close()


def type_ahead_test(game):
    """Keys typed before the next ask waits for them are kept for it, in order."""
    pane = Pane(game)
    try:
        pane.expect("the first prompt", PROMPT_ROW, "? ", (2, PROMPT_ROW))
        pane.press("Enter")
        pane.type("XY")
        pane.press("Left")
        pane.wait_for("the second day with XY typed", lambda r, c: r[0] == FIRST_DAY[0] and
                      r[3] == "YOU HAVE MADE 1 TRIPS FOR FOOD" and r[c[1]] == "? XY" and
                      c[0] == 3)
    finally:
        pane.close()


def interrupt_test(game):
    pane = Pane(game)
    try:
        pane.expect("the first prompt", PROMPT_ROW, "? ", (2, PROMPT_ROW))
        pane.type("AB")
        pane.expect("typing", PROMPT_ROW, "? AB", (4, PROMPT_ROW))
        pane.press("C-c")
        rows, _ = pane.wait_for("Ctrl+C to end the game", lambda r, c: pane.exited())
        if rows[:PROMPT_ROW] != FIRST_DAY or not rows[PROMPT_ROW].startswith("? AB"):
            raise Failure("the game wrote something on its way out:\n" + "\n".join(rows))
    finally:
        pane.close()


def held_wrap_test(game):
    """The same long line on a console that holds the cursor on a full row's last cell."""
    long_line_test(game, setup=["--hold-wrap"])


def colours_test(game):
    """Yellow on blue stays yellow on blue: text, blanked rows and the edited line."""
    pane = Pane(game, setup=["--attribute", "1e"])
    try:
        pane.expect("the first prompt", PROMPT_ROW, "? ", (2, PROMPT_ROW))
        pane.type("ABC")
        pane.press("BSpace")
        pane.expect("typing", PROMPT_ROW, "? AB", (4, PROMPT_ROW))
        # With -e tmux writes a colour change wherever one occurs, and with -N it keeps
        # each row's trailing blanks: one colour all over means one change, at the start.
        shown = "\n".join(pane.rows("-e", "-N"))
        changes = list(re.finditer(r"\x1b\[[0-9;]*m", shown))
        first_text = re.search(r"[^\x1b\[0-9;m]", shown).start()
        if not changes or any(change.start() > first_text for change in changes):
            raise Failure("the colours change on the screen: " + repr(shown[:300]))
        opening = "".join(change.group() for change in changes)
        if "44" not in opening or "93" not in opening:
            raise Failure("not yellow on blue: " + repr(opening))
    finally:
        pane.close()


TESTS = [
    ("the first day on a cleared screen", first_day_test),
    ("the editing keys", editing_test),
    ("a line longer than the row", long_line_test),
    ("a full row on a console that holds the cursor", held_wrap_test),
    ("the console's colours are kept", colours_test),
    ("Alt with a key is ignored", alt_key_test),
    ("a small window scrolls", small_window_test),
    ("two lives, replay and farewell", replay_test),
    ("keys typed ahead wait for the next ask", type_ahead_test),
    ("Ctrl+C ends the game at once", interrupt_test),
]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--game", required=True, help="roachlife.exe")
    parser.add_argument("--launcher", help="roachlife_console_launcher.exe "
                        "(default: tests/ beside the game)")
    arguments = parser.parse_args()
    global LAUNCHER
    LAUNCHER = arguments.launcher and os.path.abspath(arguments.launcher)
    if not os.path.isfile(arguments.game):
        print(f"not found: {arguments.game}", file=sys.stderr)
        return 2
    if shutil.which("tmux") is None:
        print("tmux is not installed", file=sys.stderr)
        return 2
    game = os.path.abspath(arguments.game)
    return checklist.run(TESTS, game)


if __name__ == "__main__":
    sys.exit(main())
