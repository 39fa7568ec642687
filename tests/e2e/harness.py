"""Shared helpers for the end-to-end tests of roachlife.

Two ways to drive the built game:

* Through pipes: ``run_piped`` feeds bytes on standard input and returns the exact
  bytes of standard output with the exit status; ``PipeGame`` holds a conversation,
  answering each question as it comes (the game flushes its output before it reads).
  What comes out is read back by the rules with tests/support/transcript.py
  (``parse``; ``assert_declining_lives`` and ``parse_morning`` are here too).

* In a real terminal: ``TmuxTerminal`` is a pane of tests/support/tmux.py (a private
  tmux server, its own socket in a temporary directory, so test files can run in
  parallel) holding an interactive ``bash --norc --noprofile`` in a clean environment,
  80x24 unless asked otherwise. Tests type into it with ``send_text`` / ``send_keys`` /
  ``type``, read it with ``screen()``, and synchronise with ``wait_for``, which polls
  the pane until a condition holds. ``TerminalGame`` adds the game's own vocabulary on
  top: start the game from the shell, wait for its next question, answer it, read the
  exit status and the terminal mode afterwards.

The game binary is taken from the environment variable ROACHLIFE_BIN (CTest sets it);
when that is unset, the most recently built ``build/*/roachlife`` of the repository,
named on standard error. Importing this module puts ``tests/support`` on the path, so
that a test then imports the game's texts from ``texts``.

Every helper cleans up after itself: use ``TmuxTerminal``, ``TerminalGame`` and
``PipeGame`` as context managers (or call ``close``), and the tmux server, the game
process and the temporary directory are gone afterwards, also when a test fails.
"""

from __future__ import annotations

import contextlib
import os
import re
import shlex
import subprocess
import sys
import tempfile
import termios
import time
from dataclasses import dataclass
from pathlib import Path
from typing import Callable, Optional, Sequence

REPO = Path(__file__).resolve().parents[2]

# The game's texts (texts.py), the conversation over pipes (pipegame.py), a process's
# readings (processes.py) and the tmux driver (tmux.py) are shared with the other Python
# tests, in tests/support, which the tests that import this module import from as well
# (the reader of the game's stream output, transcript.py, among them).
sys.path.insert(0, str(REPO / "tests" / "support"))
from texts import ANSWER_PROMPT, QUESTIONS  # noqa: E402
import pipegame  # noqa: E402
import processes  # noqa: E402
from tmux import DEFAULT_TIMEOUT, POLL_INTERVAL, Screen, TmuxPane  # noqa: E402


_announced: Optional[str] = None  # the binary found without ROACHLIFE_BIN, once named


def game_binary() -> str:
    """Path of the game to test: ROACHLIFE_BIN, or else the newest build/*/roachlife,
    which is then named on standard error (once), so that a stale build is seen."""
    global _announced
    path = os.environ.get("ROACHLIFE_BIN")
    if path:
        return path
    built = sorted(REPO.glob("build/*/roachlife"), key=lambda p: p.stat().st_mtime)
    if not built:
        raise RuntimeError("roachlife is not built; set ROACHLIFE_BIN to the game binary")
    newest = str(built[-1])
    if _announced != newest:
        _announced = newest
        sys.stderr.write("ROACHLIFE_BIN is not set: testing %s, the newest build/*/roachlife "
                         "(built %s)\n" % (newest, time.strftime(
                             "%Y-%m-%d %H:%M:%S", time.localtime(built[-1].stat().st_mtime))))
    return newest


# ================================== Through pipes ==================================

@dataclass
class Run:
    stdout: bytes
    stderr: bytes
    returncode: int


def run_piped(input: bytes = b"", args: Sequence[str] = (), timeout: float = DEFAULT_TIMEOUT,
              stdin_path: Optional[str] = None) -> Run:
    """Runs the game to its end with input on a pipe (or, with stdin_path, from that
    file) and returns what it wrote. Raises subprocess.TimeoutExpired if it hangs."""
    command = [game_binary(), *args]
    if stdin_path is not None:
        with open(stdin_path, "rb") as stdin:
            done = subprocess.run(command, stdin=stdin, capture_output=True, timeout=timeout)
    else:
        done = subprocess.run(command, input=input, capture_output=True, timeout=timeout)
    return Run(done.stdout, done.stderr, done.returncode)


class PipeGame(pipegame.PipeGame):
    """A conversation with the built game over pipes (see tests/support/pipegame.py),
    started with args."""

    def __init__(self, args: Sequence[str] = (), timeout: float = DEFAULT_TIMEOUT):
        super().__init__([game_binary(), *args], timeout)


# =================================== In tmux ===================================

class TmuxTerminal(TmuxPane):
    """An interactive bash in a private tmux server (see tests/support/tmux.py).

    The shell's prompt is PROMPT (PS1='PROMPT$ '); its environment holds only PATH
    (with the game reachable as ``roachlife``), HOME (the temporary directory),
    TERM, LANG and what bash needs to stay quiet. ``self.dir`` is a scratch
    directory that is also the shell's working directory.
    """

    PROMPT = "PROMPT$ "

    def __init__(self, width: int = 80, height: int = 24, term: str = "screen",
                 lang: str = "C.UTF-8"):
        directory = tempfile.mkdtemp(prefix="roachlife-e2e-")
        self._commands = 0
        bin_dir = os.path.join(directory, "bin")
        os.mkdir(bin_dir)
        os.symlink(os.path.abspath(game_binary()), os.path.join(bin_dir, "roachlife"))
        inputrc = os.path.join(directory, "inputrc")
        with open(inputrc, "w") as f:
            # Keep the shell's own output plain, so that recordings show only the game.
            f.write("set enable-bracketed-paste off\nset bell-style none\n")
        shell_env = {
            "PATH": bin_dir + ":/usr/local/bin:/usr/bin:/bin",
            "HOME": directory,
            "TERM": term,
            "LANG": lang,
            "PS1": self.PROMPT,
            "INPUTRC": inputrc,
            "HISTFILE": "/dev/null",
        }
        shell = "cd %s && exec env -i %s bash --norc --noprofile" % (
            shlex.quote(directory),
            " ".join(shlex.quote("%s=%s" % kv) for kv in shell_env.items()))
        super().__init__(shell, width, height, directory=directory, session="e2e")
        self.wait_for(lambda s: s.rows[0] == self.PROMPT.rstrip())

    def type(self, *items: str) -> None:
        """Types a mix: items in KEY_NAMES are pressed as keys, others typed as text.

        After Escape it waits, as a person would, until the game has cleared the line:
        a key that reaches the game within its wait after an Esc (50 ms) makes Alt with
        that key. So press Escape only on a line that shows something."""
        for item in items:
            if not item:
                continue
            if item in KEY_NAMES:
                self.send_keys(item)
            else:
                self.send_text(item)
            if item == "Escape":
                self.wait_for(lambda s: s.cursor_row().rstrip() == "?" and s.cursor[0] == 2,
                              what="the game to take the Esc key and clear its line")

    def replace_game(self, script: Callable[[str], str]) -> None:
        """From now on the shell's `roachlife` is a script in the game's place on its
        PATH: script(game) gives its text (its first line a #!), which starts the game,
        found at the path game, in a way of the test's."""
        command = os.path.join(self.dir, "bin", "roachlife")
        game = os.path.realpath(command)
        os.remove(command)
        with open(command, "w") as f:
            f.write(script(game))
        os.chmod(command, 0o755)

    # ---- the shell ----

    def shell(self, command: str) -> Screen:
        """Runs a shell command line and waits until it has finished."""
        self._commands += 1
        done = "@@DONE%d" % self._commands
        # The quotes keep the marker out of the echoed command line.
        self.send_text('%s; echo "@@"DONE%d' % (command, self._commands))
        self.send_keys("Enter")
        return self.wait_for(lambda s: done in (row.strip() for row in s.rows),
                             what="the shell command %r to finish" % command)


# The tmux key names that TmuxTerminal.type presses rather than types.
KEY_NAMES = frozenset({
    "Enter", "BSpace", "DC", "Left", "Right", "Home", "End", "Up", "Down", "Escape",
    "Tab", "C-c", "C-j", "C-m", "C-a", "C-b", "C-e", "C-f", "C-Left", "C-Right",
    "F1", "F5", "PPage", "NPage", "IC",
})


# Control sequences the game must never send: colours (SGR) and the alternate screen.
SGR_RE = re.compile(rb"\x1b\[[0-9;:?]*m")
ALTERNATE_SCREEN_RE = re.compile(rb"\x1b\[\?(?:47|1047|1049)[hl]")


class TerminalGame:
    """The game started from the shell of a TmuxTerminal.

    The shell saves the terminal mode (``stty -g``) before it starts the game;
    ``exit_status()`` waits for the shell's prompt to come back, then has the shell
    print the game's exit status and save the mode again. (These run as commands of
    their own: after a child killed by Ctrl+C bash drops the rest of a command line.)
    """

    _games = 0

    def __init__(self, term: TmuxTerminal, args: str = "", record: bool = False,
                 env: Optional[dict[str, str]] = None):
        """env: variables put in the game's environment (only the game's)."""
        TerminalGame._games += 1
        self.term = term
        self._before_name = "stty.before.%d" % self._games
        self._after_name = "stty.after.%d" % self._games
        self.before = term.path(self._before_name)
        self.after = term.path(self._after_name)
        self.recording = term.start_recording() if record else None
        self.status: Optional[int] = None
        assignments = "".join("%s=%s " % (name, shlex.quote(value))
                              for name, value in (env or {}).items())
        term.send_text("stty -g >%s; %sroachlife %s" % (self._before_name, assignments, args))
        term.send_keys("Enter")
        self.term.wait_until(lambda: os.path.exists(self.before), "stty -g before the game")
        self.last: Optional[Screen] = None

    # ---- questions ----

    @staticmethod
    def ask_of(screen: Screen, typed: str = "") -> Optional[str]:
        """The question the game waits on in this screen ("pause", "food", "replay"),
        or None: the last text on the screen is the prompt "? " with typed after it,
        the cursor right behind it, and the line before it a question."""
        lines = [line.rstrip() for line in screen.lines]
        while lines and not lines[-1]:
            lines.pop()
        if len(lines) < 2 or lines[-1] != ("? " + typed).rstrip():
            return None
        if screen.cursor[0] != (2 + len(typed)) % screen.width:
            return None
        return QUESTIONS.get(lines[-2])

    def next_ask(self, typed: str = "", kinds: Sequence[str] = ("pause", "food", "replay")
                 ) -> tuple[str, Screen]:
        """Waits for the next question, one that the screen did not show at the last
        call (each ask's screen differs from the one before: the trip count, the
        hunger or the lines below change). typed: what the line already holds, for
        keys typed ahead."""
        previous = self.last

        def ready(screen: Screen) -> bool:
            return screen.rows != (previous.rows if previous else None) and \
                self.ask_of(screen, typed) in kinds

        screen = self.term.wait_for(ready, what="the game's next question (one of %s)"
                                    % ", ".join(kinds))
        self.last = screen
        return self.ask_of(screen, typed), screen

    def answer(self, *keys: str) -> None:
        """Types keys (see TmuxTerminal.type) and then presses Enter."""
        self.term.type(*keys)
        self.term.send_keys("Enter")

    def play_until(self, kind: str, food_answer: Sequence[str] = ("N",)) -> Screen:
        """Presses Enter at every pause and declines every food until the game asks
        the question kind; returns that screen."""
        while True:
            asked, screen = self.next_ask()
            if asked == kind:
                return screen
            if asked == "pause":
                self.answer()
            elif asked == "food":
                self.answer(*food_answer)
            else:
                raise AssertionError("the game asked %s while waiting for %s:\n%s"
                                     % (asked, kind, screen.dump()))

    # ---- the end ----

    def exit_status(self) -> int:
        """Waits for the game to end; returns its exit status as the shell saw it
        (128 + the signal's number for a game ended by a signal)."""
        if self.status is not None:
            return self.status
        prompt = self.term.PROMPT.rstrip()
        self.term.wait_for(
            lambda s: s.cursor_row() == prompt and s.cursor[0] == len(self.term.PROMPT)
            and not any("roachlife" in row for row in s.rows),
            what="the shell's prompt after the game")
        self.term.send_text('echo "EXIT=$?"; stty -g >%s' % self._after_name)
        self.term.send_keys("Enter")
        screen = self.term.wait_for(
            lambda s: any(re.fullmatch(r"EXIT=\d+", row) for row in s.rows),
            what="the exit status")
        self.term.wait_until(lambda: os.path.exists(self.after)
                             and os.path.getsize(self.after) > 0, "stty -g after the game")
        status = [row for row in screen.rows if re.fullmatch(r"EXIT=\d+", row)][-1]
        self.status = int(status.split("=")[1])
        return self.status

    def modes(self) -> tuple[str, str]:
        """The terminal mode (stty -g) before the game and after it; call after
        exit_status()."""
        with open(self.before) as b, open(self.after) as a:
            return b.read().strip(), a.read().strip()


# The game begins every paint of its screen, a day's or a repaint's, by clearing it.
CLEAR = b"\x1b[2J"


def wait_for_paints(term: TmuxTerminal, paints: int, after: str) -> bytes:
    """Waits until the recording of a game (TerminalGame with record=True) holds the
    game's paints-th paint of its screen; returns the recording. After a resize tmux
    reflows the old rows at once by itself: only the game's clear shows that it had
    the news and painted its screen again."""
    return term.wait_recorded(lambda raw: raw.count(CLEAR) >= paints,
                              what="paint %d of the screen (ESC [ 2 J) after %s" % (paints, after))


def resize_and_wait_for_paints(term: TmuxTerminal, width: int, paints: int) -> bytes:
    """Resizes the window and waits for the game's paints-th paint (see wait_for_paints)."""
    term.resize(width)
    return wait_for_paints(term, paints, "the resize to %d columns" % width)


@contextlib.contextmanager
def shell_terminal(shell: str):
    """A TmuxTerminal whose pane runs the interactive shell named: bash, or dash, which
    does job control too but, unlike bash, never puts the terminal's mode back itself."""
    with TmuxTerminal() as term:
        if shell == "dash":
            term.send_text("exec dash -i")
            term.send_keys("Enter")
            term.wait_for(lambda s: s.cursor[1] > 0 and s.cursor_row() == term.PROMPT.rstrip(),
                          what="the prompt of dash")
        yield term


SHELLS = ("bash", "dash")


class ShGame:
    """The game started by a plain sh in the pane, which writes the terminal's mode
    before and after the game and the game's exit status to files."""

    _count = 0

    def __init__(self, term, setup=""):
        ShGame._count += 1
        self.term = term
        name = "game%d" % ShGame._count
        self.before, self.after, self.status_file = (
            term.path(name + suffix) for suffix in (".before", ".after", ".status"))
        # sh only notes INT and QUIT from the keyboard and goes on; the game, which
        # does not inherit the note, gets the signal's default action.
        script = ("trap : INT QUIT; %s stty -g >%s; roachlife; echo $? >%s; stty -g >%s"
                  % (setup, self.before, self.status_file, self.after))
        term.send_text("sh -c %s" % shlex.quote(script))
        term.send_keys("Enter")
        term.wait_for(lambda s: TerminalGame.ask_of(s) == "pause", what="the first pause")
        # Taken before the prompt shows, so that no key typed at once meets the echo.
        assert is_raw(term), ("expected the terminal without echo when the prompt shows, "
                              "saw it still echoing:\n" + term.screen().dump())

    def read(self, path):
        with open(path) as f:
            return f.read().strip()

    def result(self):
        """The exit status and the modes before and after, once sh has them."""
        self.term.wait_until(lambda: os.path.exists(self.after) and os.path.getsize(self.after),
                             "the game to end")
        return int(self.read(self.status_file)), self.read(self.before), self.read(self.after)


def send_signal(term, send):
    """Sends a signal to the game: a key name is pressed, a number sent to its pid."""
    if isinstance(send, str):
        term.send_keys(send)
    else:
        os.kill(game_pid(term), send)


def tty_mode(term: TmuxTerminal) -> str:
    """The pane terminal's mode as `stty -g` prints it, read from outside."""
    with open(term.pane_tty(), "rb") as tty:
        return subprocess.run(["stty", "-g"], stdin=tty, capture_output=True, text=True,
                              check=True).stdout.strip()


def is_raw(term: TmuxTerminal) -> bool:
    """True when the pane's terminal neither echoes nor collects lines itself."""
    with open(term.pane_tty(), "rb") as tty:
        lflag = termios.tcgetattr(tty)[3]
    return not lflag & (termios.ECHO | termios.ICANON)


def game_pid(term: TmuxPane, name: str = "roachlife") -> int:
    """The pid of the game that runs in the pane (a descendant of its shell, which may
    have started it through another), its process named name."""
    shell = term.pane_pid()
    table = processes.process_table()
    for pid, (parent, found) in table.items():
        ancestor = parent
        while ancestor and ancestor != shell:
            ancestor = table.get(ancestor, (0, ""))[0]
        if found == name and ancestor == shell:
            return pid
    raise AssertionError("expected %s under the pane's shell (pid %d), saw these: %r"
                         % (name, shell, {pid: parent for pid, (parent, found) in table.items()
                                          if found == name}))


# ================================ A process's use ================================

IDLE_READINGS = 25  # readings of an idle wait, POLL_INTERVAL apart


def idle_use(pid: int, readings: int = IDLE_READINGS) -> tuple[int, int]:
    """The ticks and wake-ups (see processor_use) of a process that should be asleep,
    over `readings` readings POLL_INTERVAL apart; the wait ends at the first reading
    that shows any use."""
    start = processes.processor_use(pid)
    for _ in range(readings):
        time.sleep(POLL_INTERVAL)
        now = processes.processor_use(pid)
        if now != start:
            break
    return now[0] - start[0], now[1] - start[1]


# ================================ On any screen ================================

def rows_at(lines: Sequence[str], width: int) -> list[str]:
    """The rows that the game's finished lines fill on a screen `width` columns wide,
    trailing blanks removed: each line starts a row, and one that exactly fills its last
    row ends there, as a terminal shows a full row and a line end."""
    return [line[at:at + width].rstrip() for line in lines
            for at in range(0, max(len(line), 1), width)]


def answer_rows(lines: Sequence[str], line: str, position: int, width: int
                ) -> tuple[list[str], tuple[int, int]]:
    """The rows that the game's finished lines (see rows_at) and then the prompt with
    the answer line typed after it fill at `width`, and the cell the cursor is on at
    position in that line, as (column, row). The typed line keeps the editor's rule:
    when it fills its last row, the cursor stands on the row after it."""
    answer = ANSWER_PROMPT + line
    rows = rows_at(lines, width)
    typed = [answer[at:at + width].rstrip() for at in range(0, len(answer) + 1, width)]
    cell = len(ANSWER_PROMPT) + position
    return rows + typed, (cell % width, len(rows) + cell // width)


def expect_line(term: TmuxTerminal, line: str, position: int) -> Screen:
    """Waits until the rows from the prompt's on show "? " and line wrapped at the
    window's width, nothing after them, and the cursor at position."""
    def shown(screen: Screen) -> bool:
        rows, (column, row) = answer_rows((), line, position, screen.width)
        top = screen.cursor[1] - row
        return (top >= 0 and list(screen.rows[top:top + len(rows)]) == rows
                and not any(screen.rows[top + len(rows):])
                and screen.cursor[0] == column)

    return term.wait_for(shown, what="the line %r with the cursor at %d" % (line, position))
