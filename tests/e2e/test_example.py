"""The README's section on driving the game from a program, against the built game:
its example, examples/drive.py, and the core of it that the README shows; the result
lines it gives; and its table of the lines that answer twice on a stream. So none of
them can go stale."""

import os
import re
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from harness import DEFAULT_TIMEOUT, REPO, PipeGame, game_binary  # noqa: E402
from texts import (CRAWL_ON, DIED_OF_HUNGER, FAREWELL, GOOD_MORNING,  # noqa: E402
                   QUESTIONS, REPLAY_QUESTION, rating, report_lines, roaches_line)
from transcript import parse, parse_morning  # noqa: E402

EXAMPLE = REPO / "examples" / "drive.py"
README = REPO / "README.md"


def readme_excerpt():
    """The Python block that the README shows after its link to the example."""
    found = re.search(r"\(examples/drive\.py\).*?^```python\n(.*?)^```$",
                      README.read_text(), re.S | re.M)
    assert found, "expected a ```python block after the link to examples/drive.py in %s" % README
    return found[1]


def readme_scripting_section():
    found = re.search(r"^### Driving the game from a program\n(.*?)^#", README.read_text(),
                      re.S | re.M)
    assert found, "expected a section 'Driving the game from a program' in %s" % README
    return found[1]


def readme_questions():
    """The lines after which, the README says, the game waits for an answer: its code
    block right after it says so."""
    found = re.search(r"waits for an answer right after.*?^```\n(.*?)^```$",
                      readme_scripting_section(), re.S | re.M)
    assert found, "expected the README's scripting section to show the lines the game " \
        "waits after in a code block"
    return found[1].splitlines()


def readme_result_lines():
    """The patterns of the two lines that end a life, from the README's code block that
    shows them (n stands for the trips, <RATING> for the rating), and the ratings it
    names."""
    section = readme_scripting_section()
    block = re.search(r"^```\n(YOU LASTED .*?)^```$", section, re.S | re.M)
    assert block, "expected a code block with YOU LASTED in the README's scripting section"
    patterns = []
    for line in block[1].splitlines():
        pattern = re.escape(line).replace(re.escape("<RATING>"), "(?P<rating>.+)")
        patterns.append(re.compile(re.sub(r"\bn\b", r"(?P<trips>\\d+)", pattern)))
    named = re.search(r"`<RATING>` is one of (.*?), by the trips", section, re.S)
    assert named, "expected the README to name the ratings after <RATING>"
    return patterns, re.findall(r"`([A-Z][A-Z ]*)`", named[1])


def readme_answer_table():
    """The README's table of lines that answer twice: (the line, its first answer, its
    next answer or None)."""
    rows = []
    for line, first, following in re.findall(r"^\| (.+?) \| (.+?) \| (.+?) \|$",
                                             readme_scripting_section(), re.M):
        if line in ("line", "---"):
            continue
        repeated = re.fullmatch(r"(\d+) bytes `(.)`, then `(.*)`", line)
        line = repeated[2] * int(repeated[1]) + repeated[3] if repeated else line.strip("`")
        quoted = re.fullmatch(r"`(.*)`", following)
        rows.append((line, first, quoted[1] if quoted else None))
    assert rows, "expected the README's table of the lines that answer twice"
    return rows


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
        # The example prints each of the game's lines as it reads it: a whole game.
        transcript = parse("".join(line + "\r\n" for line in lines).encode("ascii"))
        threshold = readme_hunger_to_eat()
        for day in transcript.days:
            if day.ate:
                self.assertGreaterEqual(day.morning.hunger, threshold,
                                        "expected the example to eat only at a hunger of %d "
                                        "or more, but it ate on the day of line %d"
                                        % (threshold, day.first_line))
        self.assert_result_lines_as_the_readme_gives_them(lines)
        self.assertEqual(summary, "lives: 3, trips: %s, exit status: 0"
                         % " ".join(str(life.trips) for life in transcript.lives))

    def test_the_readme_gives_the_questions_exactly(self):
        # The excerpt and the example carry their own copies of the questions; the
        # README's list of them is what a script writer copies.
        self.assertEqual(readme_questions(), list(QUESTIONS),
                         "the lines the README says the game waits after")

    def test_the_readmes_excerpt_plays_a_life_to_the_end(self):
        # The excerpt answers only the lines it knows: with a text that no longer
        # matches the game's it never answers and hangs, and without the hunger it
        # read from the morning report it fails at its first food question or here.
        program = "import subprocess\ngame = %r\n%s\nprint(hunger, process.returncode)\n" % (
            game_binary(), readme_excerpt())
        out = self.run_python("the README's excerpt", "-c", program)
        self.assertRegex(out, r"^\d+ 0\n$", "the hunger last read and the game's exit status")

    def assert_result_lines_as_the_readme_gives_them(self, lines):
        """Each life's last two lines before the replay question are the README's
        result lines, the trips and the rating filled in as it says."""
        (lasted, rated), ratings = readme_result_lines()
        self.assertEqual(sorted(ratings), sorted({rating(t) for t in (0, 10, 20, 30)}),
                         "the ratings the README names")
        ends = [i for i, line in enumerate(lines) if line == REPLAY_QUESTION]
        self.assertTrue(ends, "no life ended")
        for end in ends:
            trips, kind = lasted.fullmatch(lines[end - 2]), rated.fullmatch(lines[end - 1])
            self.assertTrue(trips and kind, "expected the README's result lines before the "
                            "replay question, saw %r" % lines[end - 2:end])
            self.assertEqual(kind["rating"], rating(int(trips["trips"])), lines[end - 2:end])

    def test_a_line_answers_twice_as_the_readmes_table_says(self):
        # Each line goes to the food question of a declining life's last day, where a no
        # is the death by hunger that brings the replay question at once: the next
        # answer, if the line holds one, is the answer to that question, and a Y there
        # starts a second life.
        for line, first, following in readme_answer_table():
            with self.subTest(line=line[:20]):
                self.assertNotEqual(first, "`Y`", "the table's lines must begin with a no")
                output = self.last_day_answered(line.encode("ascii") + b"\n")
                expected = [CRAWL_ON, DIED_OF_HUNGER, *report_lines(9)]
                expected += [GOOD_MORNING, roaches_line(2)] if following == "Y" else [FAREWELL]
                self.assertEqual(output[:len(expected)], expected,
                                 "what the game wrote after the line %r" % line[:40])
                self.assert_result_lines_as_the_readme_gives_them(output)

    def last_day_answered(self, line):
        """The output, as lines, after line answers the food question of a life's last
        day (every food declined before), with no input after it."""
        with PipeGame() as game:
            while True:
                text, asked = game.read_to_question()
                morning = parse_morning(text.decode("ascii").replace("\r\n", "\n"))
                if asked == "food" and morning and morning.trips == 9:
                    break
                # A last day with no food ends the life without a question: another.
                game.answer(b"N\n" if asked == "food" else b"Y\n" if asked == "replay"
                            else b"\n")
            game.answer(line)
            rest, status = game.finish()
        self.assertEqual(status, 0)
        return rest.decode("ascii").split("\r\n")


if __name__ == "__main__":
    unittest.main()
