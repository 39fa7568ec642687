#!/usr/bin/env bash
# CI for the Windows game: cross-build it with MinGW-w64 and test it under Wine.
#   1. install what a fresh Debian machine lacks (64-bit Wine alone is enough: the
#      game and its tests are 64-bit programs, so no i386 architecture is added)
#   2. build the Unix game as the reference for the stream tests (build/windows/host)
#   3. configure and build the "windows" preset (build/windows)
#   4. run the unit tests, the stream tests, the console tests and the terminals'
#      contract under Wine, each unit test whose Wine process died as it started up to
#      twice more
# Exits non-zero when anything fails.
set -euo pipefail
cd "$(dirname "$0")/.."

source .ci/install-missing.sh
install_missing cmake ninja-build g++ googletest g++-mingw-w64-x86-64 wine wine64 python3 tmux

build=build/windows
host=$build/host
export ROACHLIFE_WINEPREFIX=$PWD/$build/wine-prefix

step() { printf '\n=== %s\n' "$*"; }

step "Unix reference game ($host)"
cmake -S . -B "$host" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DROACHLIFE_TESTS=OFF >/dev/null
cmake --build "$host" --target roachlife

step "Windows build ($build)"
cmake --preset windows -DROACHLIFE_REFERENCE_GAME="$PWD/$host/roachlife" >/dev/null
cmake --build --preset windows

step "The game under Wine, once (the first run makes the Wine prefix)"
status=0
tests/windows/wine-run.sh "$build/roachlife.exe" </dev/null >/dev/null || status=$?
if [ "$status" -ne 0 ]; then
    echo "roachlife.exe exited with status $status"
    exit 1
fi

failures=0
step "Unit tests under Wine"
# Each test is a Wine process. Once in a while, on a loaded machine, one dies as it
# starts: no line of its own, a failing status (tests/windows/startup_deaths.py tells
# it from a failure). Such tests, and only they, get up to two more runs; the tests
# themselves are deterministic, so any other failure fails the stage at once.
unit_tests() {
    # -T Test keeps each test's output and exit status in Testing/<tag>/Test.xml;
    # without a dashboard's configuration CTest says so, which is noise here.
    ctest --preset windows --test-dir "$build" -T Test --no-compress-output \
        --no-tests=error "$@" 2> >(grep -v 'DartConfiguration\.tcl' >&2)
}
status=0
unit_tests -E '^windows\.' || status=$?
for run in 2 3; do
    [ "$status" -ne 0 ] || break
    if ! again=$(python3 tests/windows/startup_deaths.py \
            "$build/Testing/$(head -n 1 "$build/Testing/TAG")/Test.xml"); then
        break  # a test failed of its own
    fi
    step "Unit tests under Wine, run $run of those whose Wine process died as it started"
    status=0
    unit_tests -R "$again" || status=$?
done
[ "$status" -eq 0 ] || failures=$((failures + 1))

# The stream and console tests are named windows.stream.* and windows.console.* (one
# CTest test per unittest test of tests/windows/stream_test.py and console_test.py).
step "Stream tests under Wine"
ctest --preset windows -R '^windows\.stream\.' --no-tests=error || failures=$((failures + 1))

step "Console tests under Wine, in tmux"
ctest --preset windows -R '^windows\.console\.' --no-tests=error || failures=$((failures + 1))

step "What every Terminal owes, under Wine"
python3 tests/contract/terminal_contract.py wine --game "$build/roachlife.exe" ||
    failures=$((failures + 1))

if [ "$failures" -ne 0 ]; then
    step "Windows: $failures of 4 test stages failed"
    exit 1
fi
step "Windows: all tests passed"
