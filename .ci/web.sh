#!/usr/bin/env bash
# CI for the web edition:
#   1. install what a fresh Debian machine lacks (Emscripten with binaryen and acorn,
#      node and npm, chromium and firefox-esr, WebKitGTK's driver and MiniBrowser, and
#      the screen reader the page is heard through: Orca, speech-dispatcher, the
#      accessibility bus; Xvfb for both, and xdotool for their real key events)
#   2. make web-test: build it (the unit tests, the node game, the page), install the
#      browser tests' npm packages (npm ci --ignore-scripts: puppeteer-core brings no
#      browser) and build the Linux game the node game is compared with, then run the
#      unit tests under node, the node stream tests and the browser tests in all three
# Exits non-zero on the first failure.
set -euo pipefail
cd "$(dirname "$0")/.."

source .ci/install-missing.sh
install_web_build
install_missing chromium firefox-esr webkit2gtk-driver python3 \
    orca speech-dispatcher at-spi2-core dbus xvfb xdotool

# The build and the three test stages are the Makefile's web-test target, so that a
# developer runs exactly what CI runs.
make web-test
echo "=== Web: all tests passed (${SECONDS}s)"
