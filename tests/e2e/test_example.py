"""The README's example of driving the game from a program, examples/drive.py, and the
core of it that the README shows, both run against the built game, so that neither
can go stale."""

import os
import re
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from harness import DEFAULT_TIMEOUT, REPO, game_binary  # noqa: E402
from texts import ATE_PREFIXES, FAREWELL, LINE_RES, rating  # noqa: E402

EXAMPLE = REPO / "examples" / "drive.py"
README = REPO / "README.md"


def readme_excerpt():
    """The Python block that the README shows after its link to the example."""
    found = re.search(r"\(examples/drive\.py\).*?^```python\n(.*?)^```$",
                      README.read_text(), re.S | re.M)
    assert found, "expected a ```python block after the link to examples/drive.py in %s" % README
    return found[1]


def readme_hunger_to_eat():
    """The hunger from which on the README says the example eats."""
    found = re.search(r"eats\s+only\s+when\s+its\s+hunger\s+is\s+(\d+)\s+or\s+more",
                      README.read_text())
    assert found, "expected %s to say from which hunger on examples/drive.py eats" % README
    return int(found[1])


class DriveExampleTest(unittest.TestCase):
    def run_python(self, what, *args):
        """Runs python3 with args; fails if it does not end, or writes to standard error
        or ends with a status other than 0. Returns its standard output."""
        try:
            done = subprocess.run([sys.executable, *args], capture_output=True, text=True,
                                  timeout=3 * DEFAULT_TIMEOUT)
        except subprocess.TimeoutExpired as hung:
            seen = (hung.stdout or b"").decode("ascii", "replace")[-600:]
            self.fail("expected %s to end, but it still ran after %.0f s; "
                      "its output ended with:\n%s" % (what, hung.timeout, seen))
        self.assertEqual((done.returncode, done.stderr), (0, ""),
                         "status and standard error of %s" % what)
        return done.stdout

    def test_the_example_plays_three_lives_to_the_farewell(self):
        out = self.run_python("the example", str(EXAMPLE), game_binary())
        *lines, summary = out.splitlines()
        for number, line in enumerate(lines):
            self.assertTrue(any(pattern.fullmatch(line) for pattern in LINE_RES),
                            "line %d is not one of the game's: %r" % (number, line))
        self.assertEqual(lines[-1], FAREWELL)
        # Every yes to the food starts with one of these lines, meal or encounter.
        threshold, hunger = readme_hunger_to_eat(), None
        for number, line in enumerate(lines):
            level = re.fullmatch(r"YOUR HUNGER LEVEL IS (\d+)", line)
            if level:
                hunger = int(level[1])
            elif line.startswith(ATE_PREFIXES):
                self.assertTrue(hunger is not None and hunger >= threshold,
                                "line %d: expected the example to eat only at a hunger of %d "
                                "or more, but it ate at %s: %r" % (number, threshold, hunger, line))
        lasted = [int(n) for n in re.findall(r"^YOU LASTED (\d+) TRIPS$", out, re.M)]
        ratings = re.findall(r"^YOU ARE A (.*) ROACH\.$", out, re.M)
        self.assertEqual(ratings, [rating(trips) for trips in lasted])
        self.assertEqual(summary, "lives: 3, trips: %s, exit status: 0"
                         % " ".join(map(str, lasted)))

    def test_the_readmes_excerpt_plays_a_life_to_the_end(self):
        # The excerpt answers only the lines it knows: with a text that no longer
        # matches the game's it never answers and hangs, and without the hunger it
        # read from the morning report it fails at its first food question or here.
        program = "import subprocess\ngame = %r\n%s\nprint(hunger, process.returncode)\n" % (
            game_binary(), readme_excerpt())
        out = self.run_python("the README's excerpt", "-c", program)
        self.assertRegex(out, r"^\d+ 0\n$", "the hunger last read and the game's exit status")


if __name__ == "__main__":
    unittest.main()
