"""What Linux's /proc says of a process: its state and what it has used, for the tests
and the benchmarks that watch the game wait."""


def process_state(pid: int) -> str:
    """The state letter of /proc/PID/stat: R running, S asleep, T stopped, ..."""
    with open("/proc/%d/stat" % pid) as f:
        return f.read().rsplit(")", 1)[1].split()[0]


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
