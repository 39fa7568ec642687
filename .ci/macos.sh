#!/usr/bin/env bash
# CI on a Mac (the workflows' macos jobs), with macOS's own bash 3.2:
#   1. installs with Homebrew what the Mac lacks (cmake, ninja, googletest, tmux and
#      dash for the tests, ncurses for the terminfo entries of the key strings test;
#      gnu-tar for the release), in CI or with ROACHLIFE_INSTALL=1;
#   2. builds the game as make play does, and plays it once from empty input;
#   3. builds the macos preset (Apple's clang and libc++) and runs its tests: all but
#      those labelled linux-only, as `ctest -LE linux-only` runs them on Linux.
#
#   .ci/macos.sh dist   the release tarball instead (packaging/dist.sh macos)
set -euo pipefail
cd "$(dirname "$0")/.."

fail() { printf 'macos.sh: %s\n' "$*" >&2; exit 1; }
step() { printf '\n== %s\n' "$*"; }

part=${1:-test}
case "$part" in
    test) formulae="cmake ninja googletest tmux dash ncurses" ;;
    dist) formulae="cmake ninja gnu-tar" ;;
    *) fail "unknown part: $part (test or dist)" ;;
esac
missing=
for formula in $formulae; do
    brew list --formula "$formula" >/dev/null 2>&1 || missing="$missing $formula"
done
if [ -n "$missing" ]; then
    if [ -z "${CI:-}" ] && [ "${ROACHLIFE_INSTALL:-}" != 1 ]; then
        fail "missing Homebrew formulae:$missing (brew install$missing, or ROACHLIFE_INSTALL=1)"
    fi
    # shellcheck disable=SC2086  # the formulae's names
    brew install $missing
fi

if [ "$part" = dist ]; then
    bash packaging/dist.sh macos
    exit
fi

step "make play, from empty input"
farewell=$(make play </dev/null | tail -n 1)
[ "$farewell" = $'BYE-BYE ROACH!\r' ] || fail "make play's game ended with: $farewell"
echo "ok: the game plays to its farewell"

step "the macos preset's tests (all but linux-only)"
# Homebrew's ncurses, with every terminal's entry, is kept off PATH by Homebrew.
PATH="$(brew --prefix ncurses)/bin:$PATH"
cmake --preset macos >/dev/null
cmake --build --preset macos
ctest --preset macos --no-tests=error
