"""The README's example of driving the game from a program, examples/drive.py, run
against the built game, so that the example cannot go stale."""

import os
import re
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from harness import DEFAULT_TIMEOUT, REPO, game_binary  # noqa: E402
from texts import FAREWELL, LINE_RES, rating  # noqa: E402

EXAMPLE = REPO / "examples" / "drive.py"


class DriveExampleTest(unittest.TestCase):
    def test_the_example_plays_three_lives_to_the_farewell(self):
        try:
            done = subprocess.run([sys.executable, str(EXAMPLE), game_binary()],
                                  capture_output=True, text=True, timeout=3 * DEFAULT_TIMEOUT)
        except subprocess.TimeoutExpired as hung:
            seen = (hung.stdout or b"").decode("ascii", "replace")[-600:]
            self.fail("expected the example to end, but it still ran after %.0f s; "
                      "its output ended with:\n%s" % (hung.timeout, seen))
        self.assertEqual((done.returncode, done.stderr), (0, ""),
                         "status and standard error of the example")
        *lines, summary = done.stdout.splitlines()
        for number, line in enumerate(lines):
            self.assertTrue(any(pattern.fullmatch(line) for pattern in LINE_RES),
                            "line %d is not one of the game's: %r" % (number, line))
        self.assertEqual(lines[-1], FAREWELL)
        lasted = [int(n) for n in re.findall(r"^YOU LASTED (\d+) TRIPS$", done.stdout, re.M)]
        ratings = re.findall(r"^YOU ARE A (.*) ROACH\.$", done.stdout, re.M)
        self.assertEqual(ratings, [rating(trips) for trips in lasted])
        self.assertEqual(summary, "lives: 3, trips: %s, exit status: 0"
                         % " ".join(map(str, lasted)))


if __name__ == "__main__":
    unittest.main()
