#!/usr/bin/env bash
# CI: the release artifacts (the code's conventions are .ci/lint.sh's).
#   1. installs what a fresh Debian machine lacks for them;
#   2. builds every artifact (make dist) and checks each one's contents
#      (tests/dist/check_dist.py), the Debian package with lintian too, and its manual
#      page with groff and man, and the release notes over them
#      (tests/dist/test_release_notes.py);
#   3. checks the plain `cmake --install` after make play's build (the game alone, in a
#      build folder of its own): bin/, share/man/man6/ and share/doc/, and the game plays.
# Exits non-zero on the first failure.
#
#   MAINTAINER="Name <address>" the Debian package's maintainer (checked as given)
#   ROACHLIFE_DIST_WEB=prebuilt take build/web/ as it is instead of running make web
set -euo pipefail
cd "$(dirname "$0")/.."

step() { printf '\n== %s\n' "$*"; }
fail() { printf 'package.sh: %s\n' "$*" >&2; exit 1; }

# ---------------------------------------------------------------- tools
source .ci/install-missing.sh
install_dist_tools

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# ---------------------------------------------------------------- the artifacts
step "make dist"
started=$SECONDS
make dist MAINTAINER="${MAINTAINER:-}"
echo "make dist took $((SECONDS - started)) s"

step "the artifacts' contents"
python3 tests/dist/check_dist.py ${MAINTAINER:+--maintainer "$MAINTAINER"}

step "the release notes (tests/dist/test_release_notes.py)"
python3 tests/dist/test_release_notes.py --dist build/dist

deb=$(ls build/dist/roachlife_*.deb)
step "lintian $deb"
# Errors fail; the notes left, and why, are in CONTRIBUTING.md (Releases).
status=0
report=$(lintian --fail-on error --display-info --display-experimental --pedantic "$deb" 2>&1) || status=$?
printf '%s\n' "$report" | grep -v '^running with root' || true
[ "$status" -eq 0 ] || fail "lintian reports errors (status $status)"
echo "ok: no lintian errors"

step "the packaged manual page"
root=$scratch/root
dpkg -x "$deb" "$root"
page=$root/usr/share/man/man6/roachlife.6.gz
warnings=$(zcat "$page" | groff -man -Tutf8 -ww -z 2>&1) || fail "groff failed on the manual page"
[ -z "$warnings" ] || fail "groff warns about the manual page: $warnings"
MANWIDTH=80 man -l "$page" | grep -q '^NAME' || fail "man cannot show the manual page"
echo "ok: the manual page"

# ---------------------------------------------------------------- plain install
step "cmake --install after make play's build"
# make play's configuration and its one target, in a build folder of their own, so that
# nothing an earlier build made can stand in for what building the game must make.
cmake --preset release -B "$scratch/release" >/dev/null
cmake --build "$scratch/release" --target roachlife
cmake --install "$scratch/release" --prefix "$scratch/prefix" >/dev/null
installed=$(cd "$scratch/prefix" && find . -type f | sort | tr '\n' ' ')
expected="./bin/roachlife ./share/doc/roachlife/LICENSE ./share/man/man6/roachlife.6.gz "
[ "$installed" = "$expected" ] || fail "cmake --install put $installed, expected $expected"
cmp LICENSE "$scratch/prefix/share/doc/roachlife/LICENSE" || fail "the installed LICENSE differs"
zcat "$scratch/prefix/share/man/man6/roachlife.6.gz" | cmp man/roachlife.6 - ||
    fail "the installed manual page differs from man/roachlife.6"
farewell=$("$scratch/prefix/bin/roachlife" </dev/null | tail -n 1)
[ "$farewell" = $'BYE-BYE ROACH!\r' ] || fail "the installed game ended with: $farewell"
echo "ok: bin/roachlife plays, share/man/man6/roachlife.6.gz and share/doc/roachlife/LICENSE"

step "make help and make install in a fresh clone"
git clone -q . "$scratch/clone"
make -s -C "$scratch/clone" help | grep -q '^  make install ' || fail "make help does not list make install"
make -s -C "$scratch/clone" install PREFIX="$scratch/make-prefix" DESTDIR="$scratch/staged" >/dev/null
installed=$(cd "$scratch/staged$scratch/make-prefix" && find . -type f | sort | tr '\n' ' ')
[ "$installed" = "$expected" ] || fail "make install put $installed, expected $expected"
echo "ok: make help lists the targets; make install puts what cmake --install puts"

step "package.sh: all checks passed"
