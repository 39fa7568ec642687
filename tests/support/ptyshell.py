"""A program, and an interactive shell, as the session leader on a pseudo-terminal whose
master side the test holds: faster than a tmux pane, for tests that repeat a game
hundreds of times or time their own writes.

dash does job control as bash does but never puts the terminal's mode back itself, so a
game that leaves the terminal raw leaves dash without echo; bash restores its own mode
when a job stops or dies of a signal. Everything the terminal shows is collected in
``seen``; ``stty`` reads the terminal's mode through a descriptor that is not a
controlling one.
"""

import fcntl
import os
import pty
import select
import struct
import subprocess
import tempfile
import termios
import time

from tmux import DEFAULT_TIMEOUT, POLL_INTERVAL

SHELL_PROMPT = b"PTY$ "
SHELLS = {
    "bash": ["bash", "--norc", "--noprofile", "-i"],
    "dash": ["dash", "-i"],
}


def start_on_pty(command, **popen):
    """Starts command as the session leader of a pseudo-terminal of 80 by 24, its
    controlling terminal and standard streams; returns the master side, the slave's
    path and the process."""
    master, slave = pty.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 24, 80, 0, 0))

    def lead_session():
        os.setsid()
        fcntl.ioctl(0, termios.TIOCSCTTY, 0)

    process = subprocess.Popen(command, stdin=slave, stdout=slave, stderr=slave,
                               preexec_fn=lead_session, **popen)
    path = os.ttyname(slave)
    os.close(slave)
    return master, path, process


class ShellOnPty:
    def __init__(self, shell="dash", env=None):
        self.home = tempfile.mkdtemp(prefix="roachlife-pty-")
        self.master, path, self.shell = start_on_pty(
            SHELLS[shell], cwd=self.home,
            env={"PATH": "/usr/bin:/bin", "HOME": self.home, "TERM": "dumb",
                 "PS1": SHELL_PROMPT.decode(), "HISTFILE": "/dev/null", **(env or {})})
        # Kept open, but not as a controlling terminal, to read the mode through.
        self.tty = os.open(path, os.O_RDWR | os.O_NOCTTY)
        self.seen = b""
        self.read_until(lambda: self.seen.endswith(SHELL_PROMPT), "the shell's prompt")
        self.mode = self.stty("-g")

    def close(self):
        self.shell.kill()
        self.shell.wait()
        os.close(self.tty)
        os.close(self.master)
        for name in os.listdir(self.home):
            os.remove(os.path.join(self.home, name))
        os.rmdir(self.home)

    def stty(self, *args):
        return subprocess.run(["stty", *args], stdin=self.tty, capture_output=True, text=True,
                              check=True).stdout.strip()

    def read_some(self, timeout):
        """Reads what the terminal shows within timeout; False if nothing came."""
        if not select.select([self.master], [], [], timeout)[0]:
            return False
        try:
            self.seen += os.read(self.master, 65536)
        except OSError:  # EIO: every process of the terminal has closed it
            return False
        return True

    def read_until(self, condition, what, timeout=DEFAULT_TIMEOUT):
        """Reads what the terminal shows until condition() holds, which is looked at
        again whenever something comes, and POLL_INTERVAL apart."""
        deadline = time.monotonic() + timeout
        while not condition():
            left = deadline - time.monotonic()
            if left <= 0:
                raise AssertionError("timed out waiting for %s; the terminal shows:\n%r"
                                     % (what, self.seen[-400:]))
            self.read_some(min(left, POLL_INTERVAL))

    def type(self, data):
        os.write(self.master, data)

    def run(self, command):
        """Runs a shell command line and waits for the shell's prompt after it. The line
        ends with LF, which ends it in the game's mode too (no CR to LF there)."""
        self.seen = b""
        self.type(command.encode() + b"\n")
        self.read_until(lambda: self.seen.endswith(SHELL_PROMPT),
                        "the shell's prompt after %r" % command)

    def path(self, name):
        return os.path.join(self.home, name)

    def read(self, name):
        with open(self.path(name)) as f:
            return f.read().strip()

    def mode_changed(self):
        """True if the terminal's mode (stty -g) is not the one it had when the shell
        started; puts it back for the next try."""
        changed = self.stty("-g") != self.mode
        if changed:
            self.stty(self.mode)
        return changed
