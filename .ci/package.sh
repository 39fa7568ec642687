#!/usr/bin/env bash
# CI: the Debian package and the code's conventions.
#   1. installs what a fresh Debian machine lacks for them;
#   2. builds the .deb (make package), checks its metadata and contents, unpacks it in
#      a scratch root and runs the game and the manual page from there;
#   3. checks the plain `cmake --install` layout (bin/, share/man/man6/);
#   4. make format-check and make tidy.
# Exits non-zero on the first failure.
#
#   ROACHLIFE_FORMAT_CHECK=0   skip the format check
#   ROACHLIFE_TIDY_FAIL=0      list clang-tidy's findings without failing on them
#   ROACHLIFE_TIDY=0           skip clang-tidy altogether
set -euo pipefail
cd "$(dirname "$0")/.."

FORMAT_CHECK=${ROACHLIFE_FORMAT_CHECK:-1}
TIDY=${ROACHLIFE_TIDY:-1}
TIDY_FAIL=${ROACHLIFE_TIDY_FAIL:-1}

step() { printf '\n== %s\n' "$*"; }
fail() { printf 'package.sh: %s\n' "$*" >&2; exit 1; }

# ---------------------------------------------------------------- tools
needed=(cmake ninja-build g++ dpkg-dev file gzip groff-base man-db python3)
[ "$FORMAT_CHECK" = 0 ] || needed+=(clang-format-14)
[ "$TIDY" = 0 ] || needed+=(clang-tidy-14 libgtest-dev)
source .ci/install-missing.sh
install_missing "${needed[@]}"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

version=$(sed -n 's/^project(roachlife VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || fail "no project version in CMakeLists.txt"
arch=$(dpkg --print-architecture)
deb=build/pkg/roachlife_${version}_${arch}.deb

# ---------------------------------------------------------------- the package
step "make package (roachlife $version, $arch)"
rm -f build/pkg/roachlife_*.deb
make package
[ -f "$deb" ] || fail "$deb was not made"

step "dpkg-deb -I $deb"
dpkg-deb -I "$deb"
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = roachlife ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)', not $version"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture is '$(field Architecture)'"
[ "$(field Section)" = games ] || fail "Section is '$(field Section)'"
[ "$(field Priority)" = optional ] || fail "Priority is '$(field Priority)'"
[[ "$(field Maintainer)" =~ ^[^\<]+\ \<[^\>@]+@[^\>]+\>$ ]] || fail "Maintainer '$(field Maintainer)'"
field Description | head -n 1 | grep -q . || fail "no Description summary"
[ "$(field Description | wc -l)" -ge 2 ] || fail "no long Description"
field Depends | grep -q 'libc6 (>= ' || fail "Depends '$(field Depends)' lacks libc6"
field Depends | grep -q 'libstdc++6 (>= ' || fail "Depends '$(field Depends)' lacks libstdc++6"

step "dpkg-deb -c $deb"
dpkg-deb -c "$deb"
# The files (not the directories) with their modes, as "mode path".
files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $1, $6 }' | sort)
expected=$(printf '%s\n' "-rw-r--r-- ./usr/share/man/man6/roachlife.6.gz" \
    "-rwxr-xr-x ./usr/games/roachlife" | sort)
[ "$files" = "$expected" ] || fail "the package holds:
$files
instead of:
$expected"
dpkg-deb -c "$deb" | awk '{ print $2 }' | grep -qv '^root/root$' && fail "files not owned by root"

step "dpkg -x into a scratch root"
root=$scratch/root
dpkg -x "$deb" "$root"
game=$root/usr/games/roachlife
[ -x "$game" ] || fail "usr/games/roachlife is not there"
file "$game" | grep -q 'ELF.*stripped' || fail "$(file "$game")"
file "$game" | grep -q 'not stripped' && fail "usr/games/roachlife is not stripped"
# With nothing to read every answer is empty: one life, then the farewell and status 0.
output=$("$game" </dev/null) || fail "the packaged game exited with $?"
printf '%s' "$output" | grep -q 'BYE-BYE ROACH!' || fail "the packaged game did not say goodbye"
page=$root/usr/share/man/man6/roachlife.6.gz
gzip -t "$page" || fail "the manual page is not a good gzip file"
warnings=$(zcat "$page" | groff -man -Tutf8 -ww -z 2>&1) || fail "groff failed on the manual page"
[ -z "$warnings" ] || fail "groff warns about the manual page: $warnings"
MANWIDTH=80 man -l "$page" | grep -q '^NAME' || fail "man cannot show the manual page"
zcat "$page" | grep -q "^\.TH ROACHLIFE 6 .*\"roachlife $version\"" ||
    fail "the manual page's .TH line does not name roachlife $version"
echo "ok: usr/games/roachlife and usr/share/man/man6/roachlife.6.gz"

if command -v lintian >/dev/null; then
    step "lintian (for information)"
    lintian "$deb" 2>&1 | grep -v "^running with root" || true
fi

# ---------------------------------------------------------------- plain install
step "cmake --install with the default layout"
cmake --preset release >/dev/null
cmake --build --preset release
cmake --install build/release --prefix "$scratch/prefix" >/dev/null
[ -x "$scratch/prefix/bin/roachlife" ] || fail "cmake --install put no bin/roachlife"
[ -f "$scratch/prefix/share/man/man6/roachlife.6.gz" ] || fail "cmake --install put no man6 page"
echo "ok: bin/roachlife and share/man/man6/roachlife.6.gz"

# ---------------------------------------------------------------- conventions
if [ "$FORMAT_CHECK" != 0 ]; then
    step "make format-check"
    make format-check || fail "sources differ from .clang-format: run make format"
    echo "ok: the sources follow .clang-format"
fi
if [ "$TIDY" != 0 ]; then
    step "make tidy"
    make tidy TIDY_FAIL="$TIDY_FAIL" || fail "clang-tidy has findings"
fi

step "package.sh: all checks passed"
