"""The game in xterm under Xvfb: a terminal that does not reflow its rows on a resize,
typed at with real key events and read back cell by cell.

Each test starts a private X server (Xvfb, on a free display from -displayfd) and one
xterm running the game, in a bitmap font so that every cell has the same pixels.
Keys go through the XTEST extension (xdotool, to the focused window), as a keyboard's
would. The screen's text comes from xterm's print-immediate, bound to F12 here, which
writes the visible rows to a file; the cursor's cell from a screenshot (ImageMagick's
import), where the cursor is the only red.

Xvfb, xterm, xdotool and ImageMagick are needed (Debian's xvfb, xterm, xdotool and
imagemagick; .ci/run installs them). Without them the tests are skipped, except under
CI, where they fail.
"""

import glob
import os
import select
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from harness import (DEFAULT_TIMEOUT, POLL_INTERVAL, answer_rows, game_binary,  # noqa: E402
                     rows_at)
from texts import FIRST_DAY_LINES, GOOD_MORNING, roaches_line  # noqa: E402

TOOLS = ("Xvfb", "xterm", "xdotool", "import")
MISSING = [tool for tool in TOOLS if shutil.which(tool) is None]

BORDER = 2  # xterm's internal border, in pixels
CURSOR = b"\xff\x00\x00"  # the cursor's colour, red; text is black on white


def parse_ppm(data):
    """(width, height, pixels) of a binary PPM with 8-bit samples: pixels holds three
    bytes (red, green, blue) per pixel, row after row."""
    fields, at = [], 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        if data[at:at + 1] == b"#":
            at = data.index(b"\n", at)
            continue
        end = at
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[at:end])
        at = end
    magic, width, height, depth = fields[0], int(fields[1]), int(fields[2]), int(fields[3])
    assert magic == b"P6" and depth == 255, "not an 8-bit PPM: %r" % fields
    return width, height, data[at + 1:at + 1 + width * height * 3]  # one blank, then pixels


def first_pixel(pixels, colour):
    """The index of the first pixel of that colour, or None."""
    at = pixels.find(colour)
    while at >= 0 and at % 3:
        at = pixels.find(colour, at + 1)
    return None if at < 0 else at // 3


class Xterm:
    """An xterm of `columns` x `rows` on a private Xvfb, running the game."""

    def __init__(self, columns=80, rows=24):
        self.columns, self.rows = columns, rows
        self.dir = tempfile.mkdtemp(prefix="roachlife-xterm-")
        self.processes = []
        self.display = self._start_x_server()
        self.env = {"DISPLAY": self.display, "HOME": self.dir, "LANG": "C.UTF-8",
                    "PATH": os.environ.get("PATH", "/usr/bin:/bin")}
        self.processes.append(subprocess.Popen(
            ["xterm", "-geometry", "%dx%d" % (columns, rows), "-fn", "fixed", "-b", str(BORDER),
             "-fg", "black", "-bg", "white", "-cr", "red", "+sb",
             "-xrm", "XTerm*metaSendsEscape: true",
             "-xrm", "XTerm*printFileImmediate: %s/screen" % self.dir,
             "-xrm", "XTerm*printOptsImmediate: 1",
             "-xrm", "XTerm*VT100.translations: #override <Key>F12: print-immediate()",
             "-e", os.path.abspath(game_binary())],
            env=self.env, cwd=self.dir, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        self.window = self._xdotool("search", "--sync", "--onlyvisible", "--class", "xterm"
                                    ).split()[0]
        self._xdotool("windowfocus", "--sync", self.window)

    def _start_x_server(self):
        read_end, write_end = os.pipe()
        try:
            self.processes.append(subprocess.Popen(
                ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1600x1200x24",
                 "-nolisten", "tcp"], pass_fds=(write_end,),
                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
            os.close(write_end)
            number = b""
            deadline = time.monotonic() + DEFAULT_TIMEOUT
            while not number.endswith(b"\n"):
                left = deadline - time.monotonic()
                if left <= 0 or not select.select([read_end], [], [], left)[0]:
                    raise AssertionError("Xvfb did not start")
                chunk = os.read(read_end, 16)
                if not chunk:
                    raise AssertionError("Xvfb ended at once")
                number += chunk
            return ":" + number.decode().strip()
        finally:
            os.close(read_end)

    def close(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                process.kill()
            process.wait()
        shutil.rmtree(self.dir, ignore_errors=True)

    def _xdotool(self, *args):
        done = subprocess.run(["xdotool", *args], env=self.env, capture_output=True, text=True,
                              timeout=DEFAULT_TIMEOUT)
        if done.returncode != 0:
            raise RuntimeError("xdotool %s failed: %s" % (" ".join(args), done.stderr.strip()))
        return done.stdout

    # ---- typing ----

    def type(self, text):
        self._xdotool("type", "--delay", "3", "--", text)

    def key(self, *names):
        """Presses keys by X keysym name (Home, BackSpace, alt+b, ...), one after another."""
        self._xdotool("key", "--delay", "3", *names)

    def resize(self, columns):
        self._xdotool("windowsize", "--usehints", "--sync", self.window, str(columns),
                      str(self.rows))
        self.columns = columns

    # ---- reading ----

    def text(self):
        """The visible rows, trailing blanks removed, from print-immediate."""
        for old in glob.glob(os.path.join(self.dir, "screen*")):
            os.remove(old)
        self.key("F12")
        deadline = time.monotonic() + DEFAULT_TIMEOUT
        while time.monotonic() < deadline:
            for name in glob.glob(os.path.join(self.dir, "screen*")):
                with open(name, encoding="utf-8", errors="replace") as f:
                    written = f.read()
                rows = written.split("\n")
                if written.endswith("\n") and len(rows) - 1 >= self.rows:
                    return tuple(row.rstrip() for row in rows[:self.rows])
            time.sleep(POLL_INTERVAL)
        raise AssertionError("xterm wrote no screen for print-immediate")

    def cursor(self):
        """(column, row) of the cursor, both from 0, or None where none shows."""
        shot = subprocess.run(["import", "-window", self.window, "-depth", "8", "ppm:-"],
                              env=self.env, capture_output=True, timeout=DEFAULT_TIMEOUT,
                              check=True).stdout
        width, height, pixels = parse_ppm(shot)
        cell_width = (width - 2 * BORDER) // self.columns
        cell_height = (height - 2 * BORDER) // self.rows
        pixel = first_pixel(pixels, CURSOR)  # the cursor's top-left corner
        if pixel is None:
            return None
        x, y = pixel % width, pixel // width
        return (x - BORDER) // cell_width, (y - BORDER) // cell_height

    def wait_for(self, rows, cursor, what):
        """Waits until the screen shows exactly rows (padded with empty ones) and the
        cursor stands at (column, row)."""
        wanted = tuple(rows) + ("",) * (self.rows - len(rows))
        deadline = time.monotonic() + DEFAULT_TIMEOUT
        while True:
            shown = self.text()
            at = self.cursor() if shown == wanted else None
            if shown == wanted and at == cursor:
                return
            if time.monotonic() > deadline:
                raise AssertionError(
                    "timed out waiting for %s at %d columns: expected the rows\n%s\n"
                    "and the cursor at %s; xterm shows\n%s\nwith the cursor at %s"
                    % (what, self.columns, "\n".join("%2d|%s" % r for r in enumerate(wanted)),
                       cursor, "\n".join("%2d|%s" % r for r in enumerate(shown)),
                       self.cursor()))
            time.sleep(POLL_INTERVAL)


@unittest.skipIf(MISSING and not os.environ.get("CI"),
                 "not installed: %s" % ", ".join(MISSING))
class XtermTest(unittest.TestCase):
    def setUp(self):
        self.xterm = Xterm()
        self.addCleanup(self.xterm.close)

    def expect(self, line, position, what):
        """The first day, the prompt and line at the window's width, the cursor on the
        cell of position."""
        rows, cursor = answer_rows(FIRST_DAY_LINES, line, position, self.xterm.columns)
        self.xterm.wait_for(rows, cursor, what)

    def test_the_first_screen(self):
        self.expect("", 0, "the first day and its prompt")

    def test_a_long_line_in_a_narrower_and_a_wider_window(self):
        line = "".join(chr(ord("a") + i % 26) for i in range(100))
        self.xterm.type(line)
        self.expect(line, 100, "the line typed")
        for columns in (45, 100, 60, 33, 80):
            self.xterm.resize(columns)
            self.expect(line, 100, "the line after a resize")
        # At 80 columns position 78 is the first cell of the line's second row.
        self.xterm.key("Home", *["Right"] * 78)
        self.expect(line, 78, "Home and Right to the second row")
        self.xterm.key("BackSpace")
        line = line[:77] + line[78:]
        self.expect(line, 77, "Backspace across the row end")
        self.xterm.key("End", "BackSpace")
        line = line[:-1]
        self.expect(line, 98, "End and Backspace")
        self.xterm.key("Return")
        second_day = rows_at([GOOD_MORNING, roaches_line(4)], 80)
        deadline = time.monotonic() + DEFAULT_TIMEOUT
        while self.xterm.text()[:2] != tuple(second_day):
            self.assertLess(time.monotonic(), deadline, "no second day: %s" % (self.xterm.text(),))
            time.sleep(POLL_INTERVAL)

    def test_alt_with_a_key_and_the_esc_key(self):
        self.xterm.type("GHIY")
        self.expect("GHIY", 4, "the line typed")
        self.xterm.key("alt+period", "alt+b")
        self.xterm.type("Z")
        self.expect("GHIYZ", 5, "Alt+. and Alt+B ignored")
        self.xterm.key("Escape")
        self.expect("", 0, "Esc clearing the line")
        self.xterm.type("Y")
        self.expect("Y", 1, "Y typed after Esc")


@unittest.skipIf(MISSING and not os.environ.get("CI"),
                 "not installed: %s" % ", ".join(MISSING))
class FullRowTest(unittest.TestCase):
    def test_a_line_as_long_as_the_width_is_one_row(self):
        # At 30 columns "YOU HAVE MADE 0 TRIPS FOR FOOD" is followed by the one empty
        # line of the report, not by two empty rows; each width is a line's length.
        xterm = Xterm(columns=30)
        self.addCleanup(xterm.close)
        for columns in (30, 39, 43, 20):
            if columns != xterm.columns:
                xterm.resize(columns)
            rows, cursor = answer_rows(FIRST_DAY_LINES, "", 0, columns)
            xterm.wait_for(rows, cursor, "the first day, its lines as long as the width")


if __name__ == "__main__":
    unittest.main()
