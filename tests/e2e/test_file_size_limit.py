"""Standard output a file that reaches the size limit (`ulimit -f`), with SIGXFSZ at
its default as shells leave it. A write past the limit must fail (EFBIG) rather than
kill the game: the output is then lost, every answer empty, and the game comes to its
normal end with status 0, its terminal given back as it found it.
"""

import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from harness import (  # noqa: E402
    DEFAULT_TIMEOUT, game_binary, is_raw, shell_terminal,
)
from texts import FIRST_DAY  # noqa: E402

SIGXFSZ_BIT = 1 << (25 - 1)  # SIGXFSZ in the masks of /proc/PID/status


def ignored_signals(pid):
    with open("/proc/%d/status" % pid) as f:
        return next(int(line.split()[1], 16) for line in f if line.startswith("SigIgn:"))


class FileSizeLimitTest(unittest.TestCase):
    def test_keys_from_the_terminal_output_to_a_limited_file_under_dash(self):
        # dash counts the limit in blocks of 512 bytes: the first day fits, the third
        # never does. dash puts no mode of its own back: what the game leaves stays.
        with shell_terminal("dash") as term:
            shell = term.pane_pid()
            self.assertFalse(ignored_signals(shell) & SIGXFSZ_BIT, "SIGXFSZ ignored by dash")
            term.send_text("stty -g >before; (ulimit -f 1; exec roachlife >out); "
                           "echo $? >status; stty -g >after")
            term.send_keys("Enter")
            out, after = term.path("out"), term.path("after")

            def written():
                with open(out, "rb") as f:
                    return f.read()

            def ended():
                return os.path.exists(after) and os.path.getsize(after) > 0

            term.wait_until(lambda: os.path.exists(out) and written().endswith(b"? ")
                            and is_raw(term), "the game's first day in the file")
            for _ in range(3):
                if ended():
                    break
                before = len(written())
                term.send_keys("Enter")
                term.wait_until(lambda: ended() or (len(written()) > before
                                                    and written().endswith(b"? ")),
                                "the next day in the file, or the end of the game")
            term.wait_until(ended, "the game to end")
            with open(term.path("status")) as status, open(term.path("before")) as mode, \
                    open(after) as mode_after:
                self.assertEqual((status.read().strip(), mode_after.read()), ("0", mode.read()),
                                 "the exit status and the terminal's mode after the game")
            self.assertEqual(len(written()), 512)
            self.assertTrue(written().startswith(FIRST_DAY + b"? \r\n"), written()[:300])

    def test_endless_answers_from_a_pipe(self):
        # `ulimit -f 1; yes Y | roachlife > f` in bash, whose blocks are 1024 bytes.
        with tempfile.TemporaryDirectory() as work:
            done = subprocess.run(["bash", "-c", 'ulimit -f 1; yes Y | "$0" >f', game_binary()],
                                  cwd=work, stdin=subprocess.DEVNULL, capture_output=True,
                                  timeout=DEFAULT_TIMEOUT)
            self.assertEqual((done.returncode, done.stdout, done.stderr), (0, b"", b""))
            with open(os.path.join(work, "f"), "rb") as f:
                written = f.read()
            self.assertEqual(len(written), 1024)
            self.assertTrue(written.startswith(FIRST_DAY), written[:300])


if __name__ == "__main__":
    unittest.main()
