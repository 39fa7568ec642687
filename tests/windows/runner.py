"""What the Windows test scripts share: how they start a Windows program (under Wine,
or as it is where ROACHLIFE_WINDOWS_NATIVE is set, on Windows itself), where they find
the shared Python test support, and how a script runs.

Each script is a module of unittest tests of the Windows game under Wine, given the
programs to test as options. It runs its tests (all, or those named after the options)
with each test's name and result shown as it runs; with --list it prints the names
instead, one a line, for CMake to add each as a CTest test of its own
(WindowsTests.cmake).
"""

import argparse
import os
import sys
import unittest
from typing import Iterator, Sequence

HERE = os.path.dirname(os.path.abspath(__file__))
WINE_RUN = os.path.join(HERE, "wine-run.sh")
# What goes before a Windows program's command line to start it here.
WINDOWS_RUN = [] if os.environ.get("ROACHLIFE_WINDOWS_NATIVE") else [WINE_RUN]

# The game's texts, the reader of its stream output and the tmux driver, shared with
# every Python test.
sys.path.insert(0, os.path.join(HERE, os.pardir, "support"))


def _each_test(suite: unittest.TestSuite) -> Iterator[unittest.TestCase]:
    for test in suite:
        if isinstance(test, unittest.TestSuite):
            yield from _each_test(test)
        else:
            yield test


def parse_options(parser: argparse.ArgumentParser, files: Sequence[str]) -> argparse.Namespace:
    """The script's options, from its parser with the tests to run added after them;
    each option named in files must name a file. With --list, prints the script's
    tests and exits."""
    parser.add_argument("--list", action="store_true",
                        help="print the names of the tests, one a line, and run none")
    parser.add_argument("tests", nargs="*",
                        help="the tests to run, as Class or Class.test_name (default: all)")
    options = parser.parse_args()
    if options.list:
        tests = unittest.defaultTestLoader.loadTestsFromModule(sys.modules["__main__"])
        for test in _each_test(tests):
            print(test.id().split(".", 1)[1])  # without the module, __main__
        sys.exit(0)
    for name in files:
        path = getattr(options, name)
        if not path or not os.path.isfile(path):
            parser.error("--%s: not a file: %s" % (name, path))
    return options


def run_tests(options: argparse.Namespace) -> None:
    """Runs the tests the command line named (all by default), naming each as it runs;
    exits with status 0 when all passed."""
    unittest.main(module="__main__", argv=[sys.argv[0], "-v", *options.tests])
