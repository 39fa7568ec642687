#!/usr/bin/env bash
# CI for the web edition:
#   1. install what a fresh Debian machine lacks (Emscripten with binaryen and acorn,
#      node and npm, chromium with its driver, selenium for Debian's python3)
#   2. build it (`make web`: the unit tests, the node game, the page) and the Linux game
#      the node game is compared with
#   3. run the unit tests under node, the node stream tests and the browser tests
# Exits non-zero when anything fails.
set -euo pipefail
cd "$(dirname "$0")/.."

source .ci/install-missing.sh
install_missing cmake ninja-build g++ googletest emscripten binaryen node-acorn nodejs \
    chromium chromium-driver python3-selenium python3
# A node from elsewhere brings its own npm; Debian's npm would want Debian's node.
command -v npm >/dev/null || install_missing npm

preset=${PRESET:-$([ -n "${CI:-}" ] && echo ci || echo dev)}  # as the Makefile picks it
step() { printf '\n=== %s (%ds so far)\n' "$*" "$SECONDS"; }

step "Web build (build/web) and the Linux game"
make web
make build

failures=0
step "Unit tests under node"
ctest --test-dir build/web --output-on-failure -j "$(nproc)" || failures=$((failures + 1))

step "The node game against the Linux game"
ROACHLIFE_BIN="$PWD/build/$preset/roachlife" /usr/bin/python3 tests/web/test_node_stream.py || failures=$((failures + 1))

step "The page in headless chromium"
/usr/bin/python3 tests/web/test_page.py || failures=$((failures + 1))

if [ "$failures" -ne 0 ]; then
    step "Web: $failures of 3 test stages failed"
    exit 1
fi
step "Web: all tests passed"
