"""A conversation with the game over pipes, for every Python test that plays it so:
the end-to-end tests (through tests/e2e/harness.py, which starts the built game), the
Windows stream tests and the check of the release archives. The game flushes its
output before it reads, so a question it waits on ends the output read so far.
"""

from __future__ import annotations

import os
import select
import subprocess
import time
from typing import Optional, Sequence

from texts import QUESTIONS


class PipeGame:
    """A conversation with a game over pipes: the built game, the Windows game under
    Wine, any command that plays it.

    ``read_to_question()`` returns the output up to the question the game now waits
    on and which question it is; ``answer(b"...")`` writes bytes to the game as they
    are (add the line end yourself); ``play_until(kind)`` answers every question up to
    one of that kind; ``finish()`` closes the input and collects the rest of the output
    and the exit status.
    """

    _question_ends = {(q + "\r\n").encode(): kind for q, kind in QUESTIONS.items()}

    def __init__(self, command: Sequence[str], timeout: float):
        """command: the game and its arguments; timeout: seconds that any wait for
        more output may last."""
        self.timeout = timeout
        self.output = b""  # everything the game has written so far
        self._read = 0     # how much of output earlier calls have returned
        self.process = subprocess.Popen(list(command), stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE)

    def __enter__(self) -> "PipeGame":
        return self

    def __exit__(self, *exc) -> None:
        self.close()

    def close(self) -> None:
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait()
        for stream in (self.process.stdin, self.process.stdout, self.process.stderr):
            try:
                stream.close()
            except OSError:
                pass

    def _waiting_question(self) -> Optional[str]:
        for end, kind in self._question_ends.items():
            if self.output.endswith(end):
                return kind
        return None

    def _read_more(self, deadline: float) -> bool:
        """Reads what is there; False at the end of the output."""
        fd = self.process.stdout.fileno()
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([fd], [], [], left)[0]:
            raise AssertionError("expected more output (a question or the end), but the game "
                                 "wrote nothing for %.0f s; its output so far ended with:\n%r"
                                 % (self.timeout, self.output[-600:]))
        chunk = os.read(fd, 65536)
        self.output += chunk
        return bool(chunk)

    def read_to_question(self) -> tuple[bytes, Optional[str]]:
        """Output since the last call, up to the question the game waits on now, and
        that question's kind ("pause", "food", "replay"); None when the output ended."""
        deadline = time.monotonic() + self.timeout
        kind = None
        while True:
            kind = self._waiting_question()
            if kind is not None and len(self.output) > self._read:
                break
            if not self._read_more(deadline):
                kind = None
                break
        new, self._read = self.output[self._read:], len(self.output)
        return new, kind

    def play_until(self, kind: str, food: bytes = b"N\n", pause: bytes = b"\n") -> None:
        """Answers food at every food question and pause at every other (the replay
        question too) until the game asks the question kind. Fails if the output ends
        first."""
        while True:
            _, asked = self.read_to_question()
            if asked == kind:
                return
            if asked is None:
                raise AssertionError("expected the %s question, but the output ended:\n%r"
                                     % (kind, self.output[-400:]))
            self.answer(food if asked == "food" else pause)

    def answer(self, data: bytes) -> None:
        self.process.stdin.write(data)
        self.process.stdin.flush()

    def read_to_end(self) -> tuple[bytes, int]:
        """Reads until the game ends, with its input left open; returns the output
        since the last call and the exit status."""
        deadline = time.monotonic() + self.timeout
        while self._read_more(deadline):
            pass
        rest, self._read = self.output[self._read:], len(self.output)
        return rest, self.process.wait(timeout=self.timeout)

    def finish(self) -> tuple[bytes, int]:
        """Ends the input; returns the remaining output and the exit status."""
        if not self.process.stdin.closed:
            self.process.stdin.close()
        return self.read_to_end()
