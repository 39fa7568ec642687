"""The little test runner that the Windows test scripts share: each test is a function,
a failed check raises Failure, and the run closes with a line 'N passed, N failed'."""

import sys
import time


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def run(tests, *arguments, also_failures=()):
    """Runs (name, function) pairs with the given arguments; returns the exit status."""
    passed = failed = 0
    for name, test in tests:
        started = time.monotonic()
        try:
            test(*arguments)
        except (Failure, *also_failures) as problem:
            failed += 1
            print(f"FAIL {name}: {problem}")
        else:
            passed += 1
            print(f"ok   {name} ({time.monotonic() - started:.1f} s)")
        sys.stdout.flush()
    print(f"{passed} passed, {failed} failed")
    return 0 if failed == 0 else 1
