#!/usr/bin/env python3
"""Tells the unit tests of a CTest run under Wine whose Wine process died as it started
from those that failed, reading the run's Test.xml (ctest -T Test).

A test died as it started when its program wrote no line of its own (GoogleTest's
first line, "Running main() from ...", never came; at most Wine's loader wrote why it
gave up) and it ended with a failing status or a signal, not by running out of time.
Any other failure is the test's own.

usage: startup_deaths.py build/windows/Testing/<tag>/Test.xml   (of ctest --no-compress-output)

Names each failed test on standard error with what it left. When every failure was a
start-up death, prints a CTest regular expression that selects those tests; when any
test failed of its own, exits with status 1 instead.
"""

import re
import sys
import xml.etree.ElementTree as ElementTree

# What Wine itself writes when it cannot start a program: "wine: could not load
# kernel32.dll, status c0000135", "wine client error:...", or a debug channel's line.
WINE_LINE = re.compile(r"wine(server|64)?( client error)?:|[0-9a-f]{4}:(err|fixme|warn):")
REGEX_SPECIAL = re.compile(r"([][.*+?^$(){}|\\])")


def failed_tests(test_xml):
    """(name, exit code (CTest's word: Failed, Timeout, SEGFAULT, ...), exit value,
    output) of each test that did not pass."""
    for test in ElementTree.parse(test_xml).getroot().findall("Testing/Test"):
        if test.get("Status") == "passed":
            continue
        measured = {m.get("name"): m.findtext("Value", "")
                    for m in test.iter("NamedMeasurement")}
        output = test.findtext("Results/Measurement/Value", "")
        yield (test.findtext("Name"), measured.get("Exit Code", ""),
               measured.get("Exit Value", ""), output)


def died_as_it_started(exit_code, output):
    own = [line for line in output.splitlines() if line.strip() and not WINE_LINE.match(line)]
    return not own and exit_code != "Timeout"


def main():
    deaths, own_failures = [], 0
    for name, exit_code, exit_value, output in failed_tests(sys.argv[1]):
        wine_said = "; ".join(line for line in output.splitlines() if line.strip())
        if died_as_it_started(exit_code, output):
            deaths.append(name)
            print("%s: its Wine process died as it started (%s, status %s, no output of its "
                  "own%s)" % (name, exit_code, exit_value,
                              "; Wine printed: " + wine_said if wine_said else ""),
                  file=sys.stderr)
        else:
            own_failures += 1
            print("%s: failed (%s, status %s)" % (name, exit_code, exit_value), file=sys.stderr)
    if own_failures or not deaths:
        print("no test is run again: not every failure was a start-up death", file=sys.stderr)
        return 1
    print("^(%s)$" % "|".join(REGEX_SPECIAL.sub(r"\\\1", name) for name in deaths))
    return 0


if __name__ == "__main__":
    sys.exit(main())
