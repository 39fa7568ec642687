"""The line editor in a real terminal: the prompt, the echo and every editing key.

All edits happen at the first day's pause, whose answer is thrown away: the screen
still shows the edited line, and the cursor the editor's position, until Return.
"""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from harness import TerminalGame, TmuxTerminal  # noqa: E402


class EditorTestCase(unittest.TestCase):
    WIDTH = 80

    def setUp(self):
        self.term = TmuxTerminal(width=self.WIDTH)
        self.addCleanup(self.term.close)
        self.game = TerminalGame(self.term)
        asked, self.ask_screen = self.game.next_ask()
        self.assertEqual(asked, "pause")
        self.prompt_row = self.ask_screen.cursor[1]

    def expect_line(self, line, position):
        """Waits until the prompt shows line, wrapped at the window's width, with
        nothing after it, the rows above untouched and the cursor at position."""
        width, top = self.WIDTH, self.prompt_row
        cells = "? " + line
        rows = [cells[i:i + width].rstrip() for i in range(0, len(cells), width)]
        cursor = ((2 + position) % width, top + (2 + position) // width)

        def shown(screen):
            return (screen.rows[:top] == self.ask_screen.rows[:top]
                    and list(screen.rows[top:top + len(rows)]) == rows
                    and not any(screen.rows[top + len(rows):])
                    and screen.cursor == cursor)

        self.term.wait_for(shown, what="the line %r with the cursor at %d" % (line, position))

    def edit(self, steps):
        """steps: (keys to type, the line then, the position then)."""
        for keys, line, position in steps:
            with self.subTest(keys=keys):
                self.term.type(*keys)
                self.expect_line(line, position)


class EditingKeysTest(EditorTestCase):
    # (name, keys typed at an empty line, line shown afterwards, position afterwards).
    # Every case ends with a key whose effect shows, so that the check cannot pass
    # on a screen from before the last keys were taken.
    CASES = [
        ("typing echoes after the prompt", ["hello"], "hello", 5),
        ("backspace", ["hello", "BSpace"], "hell", 4),
        ("backspace in the middle", ["hello", "Left", "Left", "BSpace"], "helo", 2),
        ("backspace at the start", ["ab", "Home", "BSpace", "X"], "Xab", 1),
        ("delete", ["hello", "Home", "DC"], "ello", 0),
        ("delete in the middle", ["hello", "Left", "Left", "DC"], "helo", 3),
        ("delete at the end", ["hello", "DC", "X"], "helloX", 6),
        ("left inserts before", ["hello", "Left", "Left", "Left", "X"], "heXllo", 3),
        ("left at the start", ["ab", "Home", "Left", "X"], "Xab", 1),
        ("right", ["hello", "Home", "Right", "Right", "X"], "heXllo", 3),
        ("right at the end", ["ab", "Right", "X"], "abX", 3),
        ("home and end", ["hello", "Home", "A", "End", "Z"], "AhelloZ", 7),
        ("up and down on a one-row line", ["hello", "Up", "X", "Home", "Down", "Y"],
         "YhelloX", 1),
        ("escape clears the line", ["hello world", "Left", "Left", "Escape", "ok"], "ok", 2),
        ("tab at the start", ["Tab", "x"], " " * 8 + "x", 9),
        ("tab to the next stop", ["ab", "Tab", "x"], "ab" + " " * 6 + "x", 9),
        ("tab at a stop", ["abcdefgh", "Tab", "x"], "abcdefgh" + " " * 8 + "x", 17),
        ("tab in the middle", ["ab", "Home", "Right", "Tab"], "a" + " " * 7 + "b", 8),
        ("other keys are ignored",
         ["a", "C-a", "C-b", "C-e", "C-f", "F1", "F5", "PPage", "IC", "C-Left", "b"],
         "ab", 2),
        ("punctuation and digits", ["?,\"' 09~"], "?,\"' 09~", 8),
    ]

    def test_keys(self):
        for name, keys, line, position in self.CASES:
            with self.subTest(name):
                # A key right after an Esc would make Alt with it: an Esc is pressed only
                # where the line shows when the game has taken it.
                if self.term.screen().cursor_row().rstrip() != "?":
                    self.term.type("Escape")
                self.expect_line("", 0)
                self.term.type(*keys)
                self.expect_line(line, position)

    def test_alt_with_a_key_is_ignored(self):
        # tmux sends Alt+. as ESC . in one write, Alt+Up as a modified cursor key. Taken
        # for Esc and a dot, the first would leave the line a lone dot, and a yes a no.
        self.term.type("GHIY")
        self.expect_line("GHIY", 4)
        self.term.send_keys("M-.", "M-b", "M-Up", "M-Escape", "M-BSpace", "M-Enter")
        self.term.type("Z")
        self.expect_line("GHIYZ", 5)


class NarrowWindowTest(EditorTestCase):
    """A line longer than the window wraps; the editor keeps the rows right."""

    WIDTH = 20
    TEXT = "abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHI"  # 45 characters, 3 rows

    def test_wrapping_and_moving_by_rows(self):
        a = self.TEXT
        self.edit([
            ([a[:18]], a[:18], 18),          # the prompt's row exactly full
            ([a[18:]], a, 45),               # rows r, r+1 and 7 cells of r+2
            (["Home", "XY"], "XY" + a, 2),   # pushes the rest across both row ends
            (["BSpace", "BSpace"], a, 0),    # pulls it back, the last cells blanked
            (["End", "Up", "U"], a[:25] + "U" + a[25:], 26),
        ])
        b = a[:25] + "U" + a[25:]
        c = b[:6] + "V" + b[6:]
        d = c[:7] + "W" + c[7:]
        e = d[:28] + "D" + d[28:]
        self.edit([
            (["Up", "V"], c, 7),             # one row up, same column
            (["Up", "W"], d, 8),             # no row above: stays
            (["Down", "D"], e, 29),
            (["Down", "E"], e + "E", 50),    # exactly at the end is allowed
            (["Down", "F"], e + "EF", 51),   # no row below: stays
        ])
        f = e + "EF"
        g = f[:20] + "G" + f[20:]
        self.edit([
            (["Home", "Down", "G"], g, 21),
            (["Left", "Up", "H"], "H" + g, 1),  # from exactly one width in: to 0
            (["Escape"], "", 0),                # every row of the line blanked
        ])

    def test_backspace_and_delete_across_a_row_end(self):
        a = self.TEXT
        self.term.type(a)
        self.expect_line(a, 45)
        self.edit([
            (["Left"] * 27, a, 18),                      # first cell of the second row
            (["BSpace"], a[:17] + a[18:], 17),           # back to the prompt's row end
            (["DC"], a[:17] + a[19:], 17),
            (["Tab"], a[:17] + " " * 7 + a[19:], 24),    # tab stops count from the line
        ])


if __name__ == "__main__":
    unittest.main()
