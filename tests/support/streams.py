"""Standard streams that misbehave, for every build that runs on a stream: the Linux
game and the node game run the same table of outputs that can never be written again
(tests/contract/terminal_contract.py). Each such output counts
as lost, like a closed pipe: every answer is then empty, so that even endless input
comes to the farewell and status 0, without spinning.
"""

import fcntl
import os
import resource
import signal
import subprocess
import sys
import tempfile
import termios
import time

SIZE_LIMIT = 1024  # bytes a file may grow to under the size limit
F_GETPIPE_SZ = 1032  # Linux; not in Python's fcntl module before 3.10's constants


def _close_stdout():
    os.close(1)


def _limit_file_size():
    # SIGXFSZ at its default, as a shell leaves it: the game must not die of it.
    signal.signal(signal.SIGXFSZ, signal.SIG_DFL)
    resource.setrlimit(resource.RLIMIT_FSIZE, (SIZE_LIMIT, SIZE_LIMIT))


# (name, the output as a function that opens it, a function run in the game's process
# before it starts, whether node sees it). Node puts /dev/null in place of a standard
# stream that is closed when it starts, so its game writes on to nobody there, as with
# `> /dev/null`, and plays as long as its input lasts.
BROKEN_OUTPUTS = [
    ("a full disk: ENOSPC", lambda: open("/dev/full", "wb"), None, True),
    ("closed: EBADF", lambda: None, _close_stdout, False),
    ("open for reading: EBADF", lambda: open(os.devnull, "rb"), None, True),
    ("a file at its size limit: EFBIG", tempfile.TemporaryFile, _limit_file_size, True),
]


def endless_yes(test):
    """The output of `yes Y`, an input that never ends, open for reading; the process
    is stopped when the test ends."""
    yes = subprocess.Popen(["yes", "Y"], stdout=subprocess.PIPE)
    test.addCleanup(yes.stdout.close)
    test.addCleanup(yes.wait)
    test.addCleanup(yes.kill)
    return yes.stdout


def wait_with_usage(process, timeout):
    """Waits for the process to end; returns its exit status (negative: the signal
    that ended it) and the processor seconds it used."""
    deadline = time.monotonic() + timeout
    while True:
        pid, status, usage = os.wait4(process.pid, os.WNOHANG)
        if pid:
            process.returncode = os.waitstatus_to_exitcode(status)
            return process.returncode, usage.ru_utime + usage.ru_stime
        if time.monotonic() > deadline:
            process.kill()
            process.wait()
            raise AssertionError("the game did not end within %.0f s" % timeout)
        time.sleep(0.01)


def assert_broken_outputs_end_the_game(test, command, timeout, node=False):
    """Runs command (a game) on each broken output, with no input and with endless
    input: it ends with status 0, nothing on standard error and under 2 s of processor
    time. With node=True, endless input is left out where node does not see the
    output broken."""
    for name, open_output, prepare, node_sees_it in BROKEN_OUTPUTS:
        inputs = [("none", lambda: subprocess.DEVNULL)]
        if node_sees_it or not node:
            inputs.append(("endless", lambda: endless_yes(test)))
        for input_name, open_input in inputs:
            with test.subTest(name, input=input_name):
                stdout = open_output()
                if stdout is not None:
                    test.addCleanup(stdout.close)
                game = subprocess.Popen(command, stdin=open_input(), stdout=stdout,
                                        stderr=subprocess.PIPE, preexec_fn=prepare)
                status, cpu = wait_with_usage(game, timeout)
                errors = game.stderr.read()
                game.stderr.close()
                test.assertEqual((status, errors), (0, b""), "the exit status (negative: the "
                                 "signal that ended the game) and standard error")
                test.assertLess(cpu, 2.0, "processor seconds the game used")


def queued_bytes(fd):
    """How many bytes wait in the pipe."""
    count = bytearray(4)
    fcntl.ioctl(fd, termios.FIONREAD, count)
    return int.from_bytes(count, sys.byteorder)
