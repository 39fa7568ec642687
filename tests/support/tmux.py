"""A real terminal for the tests: one pane of a tmux server of the test's own.

``TmuxPane`` starts a private tmux server (its socket in a temporary directory, so that
tests can run in parallel) with one window of the size asked for, running a shell
command. Tests type into it with ``send_text`` / ``send_keys``, read it with
``screen()`` (rows, wrapped lines joined again, cursor and width, all of one moment),
and synchronise with ``wait_for``, which polls the pane until a condition holds and
otherwise fails with the last screen shown; there is no other way to wait. With
``start_recording`` every byte written to the pane is kept in a file.

The end-to-end tests run an interactive bash in the pane (TmuxTerminal in
tests/e2e/harness.py); the Windows console tests run the game under Wine in it.

Use a TmuxPane as a context manager (or call ``close``): the server, whatever runs in
the pane and the temporary directory are gone afterwards, also when a test fails.
"""

from __future__ import annotations

import os
import re
import shlex
import shutil
import subprocess
import tempfile
import time
from dataclasses import dataclass
from typing import Callable, Optional, Sequence, Union

DEFAULT_TIMEOUT = 10.0  # seconds; only ever reached when something is wrong
POLL_INTERVAL = 0.02  # seconds between two readings of the pane


@dataclass(frozen=True)
class Screen:
    """One reading of the pane.

    rows: the visible rows, top to bottom, trailing blanks removed;
    lines: the same text with rows that the terminal wrapped joined again;
    cursor: (column, row), both from 0;
    width: the pane's width in columns.
    """

    rows: tuple[str, ...]
    lines: tuple[str, ...]
    cursor: tuple[int, int]
    width: int

    @property
    def text(self) -> str:
        """The logical lines, LF-separated, trailing blanks removed."""
        return "\n".join(line.rstrip() for line in self.lines)

    def cursor_row(self) -> str:
        return self.rows[self.cursor[1]]

    def dump(self) -> str:
        numbered = "\n".join("%2d|%s" % (i, row) for i, row in enumerate(self.rows))
        return "%s\ncursor at column %d, row %d" % (numbered, *self.cursor)


Condition = Union[str, Callable[[Screen], bool]]


class TmuxPane:
    """A shell command in the one pane of a private tmux server.

    ``self.dir`` is a scratch directory, removed with the server; ``self.timeout`` is
    how long a wait lasts before it fails, unless the wait is given its own.
    """

    def __init__(self, command: str, width: int = 80, height: int = 24,
                 directory: Optional[str] = None, session: str = "test",
                 timeout: float = DEFAULT_TIMEOUT):
        """command: run by sh in the pane; directory: the scratch directory (made
        afresh when none is given), which the pane then owns."""
        self.width, self.height = width, height
        self.timeout = timeout
        self.dir = directory or tempfile.mkdtemp(prefix="roachlife-tmux-")
        self.socket = os.path.join(self.dir, "tmux.socket")
        self.session = session
        self.target = session + ":0.0"
        self._recording: Optional[str] = None
        # A tmux started from inside tmux would otherwise talk to that one.
        self._env = {k: v for k, v in os.environ.items() if k not in ("TMUX", "TMUX_PANE")}
        self.tmux("new-session", "-d", "-s", session, "-x", str(width), "-y", str(height),
                  command, prefix=("-f", "/dev/null"))

    # ---- plumbing ----

    def __enter__(self) -> "TmuxPane":
        return self

    def __exit__(self, *exc) -> None:
        self.close()

    def close(self) -> None:
        """Kills the tmux server (and with it what runs in the pane) and removes the
        scratch directory."""
        subprocess.run(["tmux", "-S", self.socket, "kill-server"], env=self._env,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        shutil.rmtree(self.dir, ignore_errors=True)

    def tmux(self, *args: str, prefix: Sequence[str] = ()) -> str:
        done = subprocess.run(["tmux", "-S", self.socket, *prefix, *args], env=self._env,
                              capture_output=True, text=True, timeout=DEFAULT_TIMEOUT)
        if done.returncode != 0:
            raise RuntimeError("tmux %s failed: %s" % (" ".join(args), done.stderr.strip()))
        return done.stdout

    def path(self, name: str) -> str:
        return os.path.join(self.dir, name)

    def pane_pid(self) -> int:
        """The pid of the command the pane runs (the one it was started with)."""
        return int(self.tmux("display-message", "-p", "-t", self.target, "#{pane_pid}"))

    def pane_tty(self) -> str:
        """The path of the pane's terminal device."""
        return self.tmux("display-message", "-p", "-t", self.target, "#{pane_tty}").strip()

    # ---- typing ----

    def send_text(self, text: str) -> None:
        """Types text literally, character by character."""
        self.tmux("send-keys", "-t", self.target, "-l", "--", text)

    def send_keys(self, *keys: str) -> None:
        """Presses keys by tmux name: Enter, BSpace, DC (Delete), Left, Right, Home,
        End, Up, Down, Escape, Tab, C-c, M-b, ... All of them go to the pane at once."""
        self.tmux("send-keys", "-t", self.target, *keys)

    def resize(self, width: int, height: Optional[int] = None) -> None:
        self.width = width
        self.height = height or self.height
        self.tmux("resize-window", "-t", self.session, "-x", str(width), "-y", str(self.height))
        self.wait_for(lambda s: s.width == width and len(s.rows) == self.height,
                      what="the window to take its new size")

    # ---- reading ----

    def screen(self) -> Screen:
        """Reads the pane's rows, its wrapped-and-joined lines and the cursor in one
        tmux command, so that all three show the same moment."""
        out = self.tmux("capture-pane", "-p", "-t", self.target, ";",
                        "display-message", "-p", "-t", self.target,
                        "@cursor #{cursor_x} #{cursor_y} #{pane_width} #{pane_height}", ";",
                        "capture-pane", "-p", "-J", "-t", self.target)
        lines = out.split("\n")
        if lines and lines[-1] == "":
            lines.pop()
        marker = next(i for i, line in enumerate(lines) if line.startswith("@cursor "))
        _, x, y, width, height = lines[marker].split()
        rows = lines[:marker]
        rows += [""] * (int(height) - len(rows))
        return Screen(tuple(rows), tuple(lines[marker + 1:]), (int(x), int(y)), int(width))

    def capture(self, *options: str) -> str:
        """The visible rows as capture-pane prints them with these options (-e for the
        colour changes, -N for the trailing blanks, ...)."""
        return self.tmux("capture-pane", "-p", *options, "-t", self.target)

    def wait_for(self, condition: Condition, timeout: Optional[float] = None,
                 what: str = "") -> Screen:
        """Polls the pane until condition holds and returns that screen. A text
        condition holds when the text occurs in the screen's joined lines. Fails
        with the last screen shown when the time runs out."""
        if isinstance(condition, str):
            wanted = condition
            condition = lambda s: wanted in s.text
            what = what or repr(wanted)
        deadline = time.monotonic() + (self.timeout if timeout is None else timeout)
        while True:
            screen = self.screen()
            if condition(screen):
                return screen
            if time.monotonic() > deadline:
                raise AssertionError("timed out waiting for %s; the screen:\n%s"
                                     % (what or "the screen", screen.dump()))
            time.sleep(POLL_INTERVAL)

    def wait_until(self, condition: Callable[[], bool], what: str,
                   timeout: Optional[float] = None) -> None:
        """Polls any condition (a file's content, say) until it holds."""
        deadline = time.monotonic() + (self.timeout if timeout is None else timeout)
        while not condition():
            if time.monotonic() > deadline:
                raise AssertionError("timed out waiting for %s; the screen:\n%s"
                                     % (what, self.screen().dump()))
            time.sleep(POLL_INTERVAL)

    # ---- raw output ----

    def start_recording(self) -> str:
        """From now on every byte written to the pane is appended to a file; returns
        its path. The pane's output is raw: escape sequences are kept."""
        self._recording = self.path("pane.raw")
        self.tmux("pipe-pane", "-o", "-t", self.target,
                  "cat >> %s" % shlex.quote(self._recording))
        return self._recording

    def recorded(self) -> bytes:
        try:
            with open(self._recording, "rb") as f:
                return f.read()
        except FileNotFoundError:
            return b""

    def wait_recorded(self, wanted: Union[bytes, "re.Pattern[bytes]", Callable[[bytes], bool]],
                      what: str = "") -> bytes:
        """Waits until the recording holds wanted (bytes, a compiled pattern that
        must be found, or a test of the whole recording, which what then describes
        for the failure); returns the recording. The recording can lag behind the
        screen, so read it through this."""
        if isinstance(wanted, bytes):
            test = lambda raw: wanted in raw
        elif isinstance(wanted, re.Pattern):
            test = lambda raw: wanted.search(raw) is not None
        else:
            test = wanted
        self.wait_until(lambda: test(self.recorded()),
                        "%s in the raw output" % (what or repr(wanted)))
        return self.recorded()
