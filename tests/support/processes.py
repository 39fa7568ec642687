"""What the system says of a process, for the tests and the benchmarks that watch the
game: its parent, name and state from ps, with POSIX's options, on any Unix; what it has
used from Linux's /proc, which alone counts its wake-ups."""

import os
import subprocess


def ps(*options: str) -> list[str]:
    """The lines of ps with the options given, its heading left out; none where it
    finds no process."""
    listing = subprocess.run(["ps", *options], stdout=subprocess.PIPE, text=True).stdout
    return [line for line in listing.splitlines() if line.strip()]


def process_table() -> dict[int, tuple[int, str]]:
    """Every process, by pid: its parent's pid and its program's name (macOS's ps gives
    the program's path)."""
    table = {}
    for line in ps("-A", "-o", "pid=", "-o", "ppid=", "-o", "comm="):
        pid, parent, command = line.split(None, 2)
        table[int(pid)] = (int(parent), os.path.basename(command.strip()))
    return table


def process_state(pid: int) -> str:
    """The process's state letter: R running, S asleep, T stopped, Z ended but not yet
    waited for (macOS adds I, asleep for long). Raises ProcessLookupError once it is
    gone."""
    lines = ps("-o", "state=", "-p", str(pid))
    if not lines:
        raise ProcessLookupError(pid)
    return lines[0].strip()[0]


def processor_use(pid: int) -> tuple[int, int]:
    """What a process has used so far: processor time in clock ticks (utime and stime
    of /proc/PID/stat) and wake-ups (its voluntary context switches: each time it went
    to sleep, to be woken again)."""
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    with open("/proc/%d/status" % pid) as f:
        switches = next(int(line.split()[1]) for line in f
                        if line.startswith("voluntary_ctxt_switches:"))
    return int(fields[11]) + int(fields[12]), switches
