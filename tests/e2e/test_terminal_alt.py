"""Alt with a key in a pseudo-terminal, its Esc and its key written apart.

Some terminals (VTE's, under load) send Alt+X as two writes, ESC and then x. The game
waits 50 ms after an Esc for what may follow it, and an Esc with a byte after it
within that wait is Alt with that key, ignored, however the bytes were read; an Esc
with nothing after it is the Esc key, which clears the line.

The test holds the pseudo-terminal's master side itself, so that it times its own
writes. The wait runs from the game's read of the Esc, which is never before the test
began to write it: an Alt case counts only when the test finished writing the key less
than 50 ms after it began to write the Esc, and then nothing but the kernel's handing
on of the bytes can push the key past the wait. Each Alt case has a few tries for
that; an overshooting sleep of the test or a stalled hand-over only costs a try. The
Esc case waits 200 ms and then for the game to clear the line (a slow game reads
the Esc late, and its wait ends late) before it writes the key, so it holds
whatever the load.
"""

import os
import select
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from harness import game_binary  # noqa: E402
from texts import ANSWER_PROMPT  # noqa: E402
from tmux import DEFAULT_TIMEOUT  # noqa: E402
import ptyshell  # noqa: E402

ESCAPE_WAIT = 0.050  # the game's wait after an Esc
ALT_GAPS = (0.001, 0.020, 0.049)  # seconds from the Esc to its key: Alt, ignored
ESCAPE_GAP = 0.200  # from the Esc to the key: the Esc key, then the key typed
TRIES = 3  # for each Alt case
TYPED = b"ROACH"


class GameOnPty:
    """The game on a pseudo-terminal of the test's own (ptyshell.py); what the game
    writes is collected in ``seen``."""

    def __init__(self):
        self.master, _, self.game = ptyshell.start_on_pty(
            [game_binary()], env={**os.environ, "TERM": "xterm"})
        self.seen = b""

    def close(self):
        self.game.kill()
        self.game.wait()
        os.close(self.master)

    def read_until(self, condition, what):
        deadline = time.monotonic() + DEFAULT_TIMEOUT
        while not condition(self.seen):
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([self.master], [], [], left)[0]:
                raise AssertionError("expected %s; the terminal shows:\n%r"
                                     % (what, self.seen[-400:]))
            self.seen += os.read(self.master, 65536)

    def type_and_see(self, keys, echo):
        """Writes keys and waits until the game has written echo after them; returns
        everything the game wrote from the keys on."""
        start = len(self.seen)
        os.write(self.master, keys)
        self.read_until(lambda seen: seen[start:].endswith(echo), "%r written for %r"
                        % (echo, keys))
        return self.seen[start:]


def write_apart(master, first, second, gap):
    """Writes first, then second gap seconds after it began (the last moments spent
    spinning, since a sleep may overshoot); returns the seconds from the start of the
    first write to the end of the second."""
    start = time.monotonic()
    os.write(master, first)
    while time.monotonic() - start < gap - 0.002:
        time.sleep(0.001)
    while time.monotonic() - start < gap:
        pass
    os.write(master, second)
    return time.monotonic() - start


class AltSplitTest(unittest.TestCase):
    def setUp(self):
        self.pty = GameOnPty()
        self.addCleanup(self.pty.close)
        self.pty.read_until(lambda seen: seen.endswith(b"\r\n" + ANSWER_PROMPT.encode()),
                            "the first question's prompt")
        self.pty.type_and_see(TYPED, TYPED)

    def test_esc_and_its_key_within_the_wait_are_ignored(self):
        for gap in ALT_GAPS:
            with self.subTest(gap_ms=gap * 1000):
                self.assert_ignored(gap, 1)

    def test_ten_alt_x_leave_the_line_as_it_was(self):
        self.assert_ignored(ALT_GAPS[0], 10)

    def assert_ignored(self, gap, presses):
        tries = []
        while len(tries) < TRIES and "ignored" not in tries:
            tries.append(self.alt_try(gap, presses))
        self.assertIn("ignored", tries, "expected %d Alt+X, each as ESC and x written %g ms "
                      "apart, to leave %r as it was; each try: %s"
                      % (presses, gap * 1000, TYPED, tries))

    def alt_try(self, gap, presses):
        """Writes ESC x apart presses times and then a marker, Q, which stays on the
        line; what came of it."""
        took = max(write_apart(self.pty.master, b"\x1b", b"x", gap) for _ in range(presses))
        shown = self.pty.type_and_see(b"Q", b"Q")
        if shown == b"Q":
            return "ignored"
        # The line was cleared and holds XQ: typed afresh for the next try.
        self.pty.type_and_see(b"\x7f\x7f" + TYPED, TYPED)
        if took >= ESCAPE_WAIT:
            return "not counted: written %.1f ms apart" % (took * 1000)
        return "the line cleared and x typed (written %.1f ms apart); the game wrote %r" \
            % (took * 1000, shown)

    def test_esc_and_a_key_after_the_wait_are_both_taken(self):
        start = len(self.pty.seen)
        os.write(self.pty.master, b"\x1b")
        time.sleep(ESCAPE_GAP)
        self.pty.read_until(lambda seen: len(seen) > start, "the line cleared by the Esc alone")
        cleared = self.pty.seen[start:]
        self.assertNotIn(TYPED, cleared)
        self.assertEqual(self.pty.type_and_see(b"x", b"x"), b"x",
                         "expected x typed on the cleared line")


if __name__ == "__main__":
    unittest.main()
