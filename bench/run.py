#!/usr/bin/env python3
"""The game's benchmarks: each figure is measured side by side with a baseline in the
same run, so that what the machine's load does to one it does to the other.

    bench/run.py --game build/bench/roachlife --one-line build/bench/bench/roachlife_bench_one_line \
        --reply build/bench/bench/roachlife_bench_reply \
        --replay build/bench/bench/roachlife_bench_replay --unit-tests build/bench/tests/roachlife_tests

`make bench` builds the four programs and runs this. The table goes to standard output, progress
to standard error. Nothing here asserts a time: the figures are for reading.
"""

import argparse
import array
import contextlib
import fcntl
import os
import platform
import re
import select
import shlex
import shutil
import signal
import statistics
import struct
import subprocess
import sys
import tempfile
import termios
import time
from dataclasses import dataclass
from pathlib import Path

# The tmux driver and the /proc readings the tests use.
sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tests" / "support"))
from processes import processor_use  # noqa: E402
from tmux import TmuxPane  # noqa: E402

ROWS, COLUMNS = 24, 80
PROMPT = b"? "


def log(message):
    print(message, file=sys.stderr, flush=True)


@dataclass
class Figure:
    name: str
    game: float
    baseline: float | None
    unit: str
    goal: str
    met: bool
    note: str = ""

    def ratio(self):
        if self.baseline is None or self.baseline == 0:
            return None
        return self.game / self.baseline


# ------------------------------------------------------------------ a pty of our own


class PtyProcess:
    """A program on a fresh pseudo-terminal of 80 x 24, as its controlling terminal."""

    def __init__(self, argv):
        self.master, slave = os.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLUMNS, 0, 0))
        # posix_spawn (a vfork underneath) costs far less than forking this interpreter,
        # which would otherwise hide the start-up being measured. The session comes
        # first, so opening the slave by name makes it the controlling terminal.
        actions = [
            (os.POSIX_SPAWN_OPEN, 0, os.ttyname(slave), os.O_RDWR, 0),
            (os.POSIX_SPAWN_DUP2, 0, 1),
            (os.POSIX_SPAWN_DUP2, 0, 2),
        ]
        self.started = time.perf_counter()
        pid = os.posix_spawn(argv[0], argv, os.environ, file_actions=actions, setsid=True)
        # The parent keeps the slave open too, so that a program that exits at once
        # cannot take its output with it in the hang-up.
        self.slave = slave
        self.pid = pid
        self.seen = bytearray()

    def read_until(self, wanted, timeout=10.0):
        """Reads until `wanted` has come; returns the time it came (perf_counter)."""
        deadline = time.perf_counter() + timeout
        while wanted not in self.seen:
            left = deadline - time.perf_counter()
            if left <= 0:
                raise TimeoutError(f"{wanted!r} never came; got {bytes(self.seen[-200:])!r}")
            ready, _, _ = select.select([self.master], [], [], left)
            if ready:
                chunk = os.read(self.master, 4096)
                if not chunk:
                    raise EOFError(f"the program left before {wanted!r}")
                self.seen += chunk
        arrived = time.perf_counter()
        del self.seen[: self.seen.index(wanted) + len(wanted)]
        return arrived

    def drain(self, quiet=0.05):
        while select.select([self.master], [], [], quiet)[0]:
            if not os.read(self.master, 4096):
                break
        self.seen.clear()

    def round_trip(self, byte):
        """Seconds from writing one byte to the terminal to its echo coming back."""
        self.seen.clear()
        sent = time.perf_counter()
        os.write(self.master, byte)
        return self.read_until(byte) - sent

    def peak_rss_kib(self):
        with open(f"/proc/{self.pid}/status") as status:
            for line in status:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
        return None

    def close(self):
        try:
            os.kill(self.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        os.waitpid(self.pid, 0)
        os.close(self.slave)
        os.close(self.master)


# ------------------------------------------------------------------ the figures


def median_ms(samples):
    return statistics.median(samples) * 1000.0


# The ends of the game's questions, and of the reply program's one question.
QUESTION_ENDS = (b"(Y/N)\r\n", b"PRESS RETURN TO CONTINUE\r\n", b"PLAY AGAIN? Y/N\r\n")


def write_pieces(output_file, pieces_file):
    """The lengths of a stream game's output cut after each question, for the replay
    program (bench/replay.cpp): 32-bit numbers in the machine's byte order."""
    with open(output_file, "rb") as taken:
        output = taken.read()
    ends = re.compile(b"(?:" + b"|".join(re.escape(end) for end in QUESTION_ENDS) + b")")
    cuts = [found.end() for found in ends.finditer(output)]
    lengths = [end - start for start, end in zip([0] + cuts, cuts + [len(output)])]
    with open(pieces_file, "wb") as pieces:
        array.array("I", lengths).tofile(pieces)


def stream_throughput(game, replay, work, answers, rounds):
    """A long scripted game through pipes against `cat` moving the same bytes, and
    against the replay program writing the game's recorded output in the game's chunks."""
    answers_file = os.path.join(work, "answers")
    output_file = os.path.join(work, "output")
    with open(answers_file, "wb") as out:
        out.write(b"Y\n" * answers)
    with open(answers_file, "rb") as given, open(output_file, "wb") as taken:
        subprocess.run([game], stdin=given, stdout=taken, check=True)
    output_size = os.path.getsize(output_file)
    pieces_file = os.path.join(work, "pieces")
    write_pieces(output_file, pieces_file)

    answers_q, output_q = shlex.quote(answers_file), shlex.quote(output_file)
    pieces_q = shlex.quote(pieces_file)
    pipelines = {
        "game": f"cat {answers_q} | {shlex.quote(game)} | cat >/dev/null",
        "copy": f"cat {answers_q} | {{ cat >/dev/null; cat {output_q}; }} | cat >/dev/null",
        "replay": f"cat {answers_q} | {shlex.quote(replay)} {output_q} {pieces_q} | cat >/dev/null",
    }

    def timed(pipeline):
        started = time.perf_counter()
        subprocess.run(["sh", "-c", pipeline], check=True)
        return time.perf_counter() - started

    times = {name: [] for name in pipelines}
    for pipeline in pipelines.values():
        timed(pipeline)  # warm the page cache and the binaries
    order = list(pipelines)
    for i in range(rounds):
        # Rotate the order so that none always runs right after another.
        for name in order[i % 3:] + order[: i % 3]:
            times[name].append(timed(pipelines[name]))
    game_ms, copy_ms, replay_ms = (median_ms(times[name]) for name in order)
    mib = output_size / (1 << 20)
    return [
        Figure(f"stream: {answers} answers, {mib:.1f} MiB out (ms)", game_ms, copy_ms, "ms",
               "<= 1.3 x copy", game_ms <= 1.3 * copy_ms,
               f"{mib / (game_ms / 1000):.0f} MiB/s of game text, median of {rounds} rounds"),
        Figure(f"stream against its replay, {answers} answers (ms)", game_ms, replay_ms, "ms",
               "<= 1.15 x replay", game_ms <= 1.15 * replay_ms,
               f"the game's chunks and reads without its work, median of {rounds} rounds"),
    ]


def instructions_per_answer(game, work, fewer=10_000, more=20_000):
    """Instructions the game executes per answer of a scripted game on a stream
    (callgrind): the difference between games of `more` and `fewer` answers, so that
    the start and the end cancel out."""
    totals = {}
    for answers in (fewer, more):
        answers_file = os.path.join(work, f"answers-{answers}")
        out_file = os.path.join(work, f"callgrind-{answers}")
        with open(answers_file, "wb") as out:
            out.write(b"Y\n" * answers)
        with open(answers_file, "rb") as given:
            subprocess.run(["valgrind", "--tool=callgrind", f"--callgrind-out-file={out_file}",
                            game], stdin=given, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, check=True)
        with open(out_file) as profile:
            totals[answers] = next(int(line.split()[1]) for line in profile
                                   if line.startswith(("summary:", "totals:")))
    per_answer = (totals[more] - totals[fewer]) / (more - fewer)
    return Figure(f"stream: instructions per answer, {more} against {fewer} answers",
                  round(per_answer), None, "", "<= 650", per_answer <= 650,
                  "callgrind; the game's dice differ from run to run by a few")


def answer_questions(argv, answers):
    """Seconds a driver takes to answer `answers` questions through pipes, one at a time:
    it waits for the whole question, then writes Y. From the first question on, so that
    the start is not counted."""
    process = subprocess.Popen(argv, stdin=subprocess.PIPE, stdout=subprocess.PIPE, bufsize=0)
    given, taken = process.stdin.fileno(), process.stdout.fileno()

    def wait_for_question():
        seen = b""
        while not seen.endswith(QUESTION_ENDS):
            chunk = os.read(taken, 65536)
            if not chunk:
                raise EOFError(f"{argv[0]} left before its question; got {seen[-200:]!r}")
            seen += chunk

    try:
        wait_for_question()
        started = time.perf_counter()
        for _ in range(answers):
            os.write(given, b"Y\n")
            wait_for_question()
        took = time.perf_counter() - started
    finally:
        process.stdin.close()
        while os.read(taken, 65536):
            pass
        process.stdout.close()
        process.wait()
    return took


def interactive(game, reply, answers, rounds):
    """A driver answering one question at a time through pipes: the game against a
    program that reads a line and writes a 200-byte reply."""
    game_times, reply_times = [], []
    answer_questions([game], 100), answer_questions([reply], 100)  # warm-up
    for i in range(rounds):
        pair = [([game], game_times), ([reply], reply_times)]
        for argv, times in pair if i % 2 == 0 else reversed(pair):
            times.append(answer_questions(argv, answers))
    game_us = statistics.median(game_times) / answers * 1e6
    reply_us = statistics.median(reply_times) / answers * 1e6
    return Figure("interactive: one answer at a time through pipes (us per answer)", game_us,
                  reply_us, "us", "<= 1.1 x reply", game_us <= 1.1 * reply_us,
                  f"{answers} answers a run, median of {rounds} pairs")


def idle_at_prompt(game, seconds):
    """The game and a raw `cat` waiting in tmux at the same time: CPU ticks and wake-ups."""
    commands = {"game": f"exec {shlex.quote(game)}", "cat": "stty raw -echo; exec cat"}
    with contextlib.ExitStack() as panes:
        game_pane, cat_pane = (panes.enter_context(TmuxPane(command, COLUMNS, ROWS))
                               for command in commands.values())
        game_pane.wait_for(lambda screen: re.search(r"^\? ?$", screen.text, re.MULTILINE),
                           what="the game's prompt in tmux")
        pids = {name: pane.pane_pid() for name, pane in zip(commands, (game_pane, cat_pane))}
        time.sleep(0.5)  # let the first screen's output and the mode change settle
        before = {name: processor_use(pid) for name, pid in pids.items()}
        time.sleep(seconds)
        after = {name: processor_use(pid) for name, pid in pids.items()}
    ticks = {n: after[n][0] - before[n][0] for n in commands}
    wakeups = {n: after[n][1] - before[n][1] for n in commands}
    hz = os.sysconf("SC_CLK_TCK")
    return [
        Figure(f"idle {seconds:g} s at the prompt: CPU ticks (1/{hz} s)", ticks["game"],
               ticks["cat"], "ticks", "0", ticks["game"] == 0),
        Figure(f"idle {seconds:g} s at the prompt: wake-ups", wakeups["game"], wakeups["cat"],
               "", "<= 2", wakeups["game"] <= 2),
    ]


def keystroke_echo(game, keys):
    """Key to echo on a pty of our own: the game's line editor against a raw `cat`."""
    the_game = PtyProcess([game])
    the_cat = PtyProcess(["/bin/sh", "-c", "stty raw -echo; printf READY; exec cat"])
    try:
        the_game.read_until(PROMPT)
        the_cat.read_until(b"READY")
        time.sleep(0.3)  # the game takes the terminal's mode right after the prompt
        the_game.drain()
        the_cat.drain()
        for process in (the_game, the_cat):
            if termios.tcgetattr(process.slave)[3] & (termios.ECHO | termios.ICANON):
                raise RuntimeError("the terminal still echoes by itself: nothing to measure")
        game_times, cat_times = [], []
        letters = b"ABCDEFGHIJKLMNOPQRSTUVWXYZ"
        for i in range(keys):
            key = letters[i % len(letters) : i % len(letters) + 1]
            pair = [(the_game, game_times), (the_cat, cat_times)]
            for process, times in pair if i % 2 == 0 else reversed(pair):
                times.append(process.round_trip(key))
                time.sleep(0.01)  # each key finds the program asleep, as a typist's would
        rss = the_game.peak_rss_kib()
    finally:
        the_game.close()
        the_cat.close()
    game_us = statistics.median(game_times) * 1e6
    cat_us = statistics.median(cat_times) * 1e6
    return (
        Figure(f"keystroke to echo, median of {keys} (us)", game_us, cat_us, "us",
               "<= 1.2 x cat", game_us <= 1.2 * cat_us),
        rss,
    )


def start_up(game, one_line, rounds):
    """Start to the first screen (the prompt under the morning report) on a pty, against
    a C++ program that prints one line."""
    game_times, line_times = [], []

    def once(argv, wanted, times):
        process = PtyProcess(argv)
        try:
            times.append(process.read_until(wanted) - process.started)
        finally:
            process.close()

    once([game], PROMPT, []), once([one_line], b"ROACH.", [])  # warm-up
    for i in range(rounds):
        pair = [([game], PROMPT, game_times), ([one_line], b"ROACH.", line_times)]
        for argv, wanted, times in pair if i % 2 == 0 else reversed(pair):
            once(argv, wanted, times)
    game_ms, line_ms = median_ms(game_times), median_ms(line_times)
    return Figure(f"start-up to the first screen, median of {rounds} (ms)", game_ms, line_ms,
                  "ms", "<= 1.2 x one line", game_ms <= 1.2 * line_ms)


def peak_rss(argv, stdin_path):
    """Peak resident set in KiB as /usr/bin/time -v reports it (wait4's ru_maxrss)."""
    time_program = shutil.which("time", path="/usr/bin")
    with open(stdin_path, "rb") as given:
        if time_program:
            result = subprocess.run(
                [time_program, "-v"] + argv, stdin=given, stdout=subprocess.DEVNULL,
                stderr=subprocess.PIPE, text=True, check=True,
            )
            found = re.search(r"Maximum resident set size \(kbytes\): (\d+)", result.stderr)
            return int(found.group(1))
        process = subprocess.Popen(argv, stdin=given, stdout=subprocess.DEVNULL)
        _, _, usage = os.wait4(process.pid, 0)
        return usage.ru_maxrss


def unit_run(tests, rounds):
    """The whole unit test program's run, as `make test` starts it: there is no baseline,
    the figure is the suite's cost to whoever runs it."""
    times = []
    for _ in range(rounds):
        started = time.perf_counter()
        subprocess.run([tests, "--gtest_brief=1"], stdout=subprocess.DEVNULL, check=True)
        times.append(time.perf_counter() - started)
    return Figure(f"unit tests: the whole run, median of {rounds} (s)", statistics.median(times),
                  None, "s", "-", True)


# ------------------------------------------------------------------ the table


def machine():
    model = "unknown CPU"
    try:
        with open("/proc/cpuinfo") as cpuinfo:
            for line in cpuinfo:
                if line.startswith("model name"):
                    model = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    return f"{os.cpu_count()} CPUs ({len(os.sched_getaffinity(0))} usable), {model}, " \
           f"Linux {platform.release()}"


def show(value):
    if value is None:
        return "-"
    if isinstance(value, int):
        return str(value)
    return f"{value:.3g}" if abs(value) < 100 else f"{value:.0f}"


def print_table(figures):
    header = ("figure", "roachlife", "baseline", "ratio", "goal", "met")
    rows = []
    for f in figures:
        ratio = f.ratio()
        rows.append((f.name, show(f.game), show(f.baseline),
                     "-" if ratio is None else f"{ratio:.2f}", f.goal, "yes" if f.met else "NO"))
    widths = [max(len(r[i]) for r in rows + [header]) for i in range(len(header))]
    line = lambda r: "| " + " | ".join(c.ljust(w) for c, w in zip(r, widths)) + " |"
    print(line(header))
    print("|" + "|".join("-" * (w + 2) for w in widths) + "|")
    for r in rows:
        print(line(r))
    notes = [f"{f.name}: {f.note}" for f in figures if f.note]
    if notes:
        print()
    for n in notes:
        print(n)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--game", required=True)
    parser.add_argument("--one-line", required=True, help="the one-line start-up baseline")
    parser.add_argument("--reply", required=True, help="the 200-byte reply baseline")
    parser.add_argument("--replay", required=True, help="the stream's replay baseline")
    parser.add_argument("--answers", type=int, default=200_000)
    parser.add_argument("--rounds", type=int, default=31, help="rounds of stream runs")
    parser.add_argument("--driven", type=int, default=5000,
                        help="answers a run of the interactive figure")
    parser.add_argument("--driven-rounds", type=int, default=31,
                        help="pairs of interactive runs")
    parser.add_argument("--starts", type=int, default=31, help="pairs of start-ups")
    parser.add_argument("--keys", type=int, default=50)
    parser.add_argument("--idle", type=float, default=3.0, help="seconds at the prompt")
    parser.add_argument("--unit-tests", help="the unit test program, whose run is timed too")
    parser.add_argument("--unit-rounds", type=int, default=5, help="runs of the unit tests")
    args = parser.parse_args()
    game = os.path.abspath(args.game)
    one_line = os.path.abspath(args.one_line)
    reply = os.path.abspath(args.reply)
    replay = os.path.abspath(args.replay)
    for program in (game, one_line, reply, replay):
        if not os.access(program, os.X_OK):
            sys.exit(f"bench: {program} is not an executable program")

    figures = []
    with tempfile.TemporaryDirectory(prefix="roachlife-bench.") as work:
        log(f"stream: {args.answers} answers, {args.rounds} pairs of runs ...")
        figures.extend(stream_throughput(game, replay, work, args.answers, args.rounds))
        if shutil.which("valgrind"):
            log("instructions per answer under callgrind ...")
            figures.append(instructions_per_answer(game, work))
        else:
            log("instructions per answer: skipped, valgrind is missing")
        log(f"interactive: {args.driven} answers, {args.driven_rounds} pairs of runs ...")
        figures.append(interactive(game, reply, args.driven, args.driven_rounds))
        if shutil.which("tmux"):
            log(f"idle: {args.idle:g} s at the prompt in tmux ...")
            figures.extend(idle_at_prompt(game, args.idle))
        else:
            log("idle: skipped, tmux is missing")
        log(f"keystroke to echo: {args.keys} keys ...")
        echo, interactive_rss = keystroke_echo(game, args.keys)
        figures.append(echo)
        log(f"start-up: {args.starts} pairs ...")
        figures.append(start_up(game, one_line, args.starts))
        log("peak resident memory ...")
        game_rss = peak_rss([game], os.path.join(work, "answers"))
        line_rss = peak_rss([one_line], "/dev/null")
        figures.append(Figure(f"peak resident memory, {args.answers} answers (KiB)", game_rss,
                              line_rss, "KiB", "<= 4096", game_rss <= 4096))
        if interactive_rss is not None:
            figures.append(Figure("peak resident memory, typing on a terminal (KiB)",
                                  interactive_rss, line_rss, "KiB", "<= 4096",
                                  interactive_rss <= 4096))
        if args.unit_tests:
            log(f"unit tests: {args.unit_rounds} runs ...")
            figures.append(unit_run(os.path.abspath(args.unit_tests), args.unit_rounds))

    print(f"roachlife benchmarks, {time.strftime('%Y-%m-%d')}, {machine()}")
    print()
    print_table(figures)


if __name__ == "__main__":
    main()
