#!/usr/bin/env bash
# CI on Windows, in MSYS2's MINGW64 environment (the workflows' windows jobs):
#   1. installs with pacman what MSYS2 lacks: MinGW-w64's GCC, CMake, Ninja and
#      GoogleTest, and MSYS2's Python and tmux for the stream and console tests, in CI
#      or with ROACHLIFE_INSTALL=1;
#   2. builds the game alone, as make play does (the windows-msys2-release preset), and
#      plays it once from empty input;
#   3. builds the windows-msys2 preset (the windows preset's build, natively) and runs
#      its tests as they are: the unit tests and the stream tests, then the console
#      tests, in MSYS2's tmux, on the pseudo console it gives the game.
#
#   .ci/msys2.sh dist ZIP   instead: the windows-msys2-release preset's game beside the
#                           cross-built release zip ZIP, which must hold the same files,
#                           and the stream tests run on both games
set -euo pipefail
cd "$(dirname "$0")/.."

fail() { printf 'msys2.sh: %s\n' "$*" >&2; exit 1; }
step() { printf '\n== %s\n' "$*"; }

toolchain=mingw-w64-x86_64
packages=("$toolchain-gcc" "$toolchain-cmake" "$toolchain-ninja" "$toolchain-gtest" python tmux)
missing=()
for package in "${packages[@]}"; do
    pacman -Q "$package" >/dev/null 2>&1 || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
    if [ -z "${CI:-}" ] && [ "${ROACHLIFE_INSTALL:-}" != 1 ]; then
        fail "missing MSYS2 packages: ${missing[*]} (pacman -S ${missing[*]}, or ROACHLIFE_INSTALL=1)"
    fi
    pacman -S --needed --noconfirm "${missing[@]}"
fi

# The game alone, built as make play builds it.
build_the_game() {
    cmake --preset windows-msys2-release >/dev/null
    cmake --build --preset windows-msys2-release
}

if [ "${1:-test}" = test ]; then
    step "the game alone, from empty input"
    build_the_game
    farewell=$(build/windows-msys2-release/roachlife.exe </dev/null | tail -n 1)
    [ "$farewell" = $'BYE-BYE ROACH!\r' ] || fail "the game ended with: $farewell"
    echo "ok: the game plays to its farewell"

    step "the windows-msys2 preset's tests"
    cmake --preset windows-msys2 >/dev/null
    cmake --build --preset windows-msys2
    ctest --preset windows-msys2 --no-tests=error -E '^windows\.console\.'
    step "the console tests, in tmux"
    ctest --preset windows-msys2 --no-tests=error -R '^windows\.console\.'
    exit
fi
[ "$1" = dist ] && [ $# -eq 2 ] || fail "usage: msys2.sh [test | dist ZIP]"
zip=$2

step "the Windows game built here, beside the cross-built $zip"
build_the_game
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
python3 - "$zip" "$scratch" build/windows-msys2-release/roachlife.exe <<'PY'
import os, shutil, sys, zipfile
zip_path, scratch, native = sys.argv[1:]
with zipfile.ZipFile(zip_path) as archive:
    members = sorted(archive.namelist())
    archive.extractall(os.path.join(scratch, "cross"))
top = members[0].split("/")[0]
# The zip as it is built here: the same files, the game built here in place of the
# cross-built one.
shutil.copytree(os.path.join(scratch, "cross"), os.path.join(scratch, "native"))
shutil.copyfile(native, os.path.join(scratch, "native", top, "roachlife.exe"))
built = sorted(os.path.relpath(os.path.join(where, name), os.path.join(scratch, "native"))
               .replace(os.sep, "/") for where, _, names in os.walk(os.path.join(scratch, "native"))
               for name in names)
if built != members:
    sys.exit("the zip built here would hold %s, the cross-built one %s" % (built, members))
print("ok: the same %d files: %s" % (len(members), ", ".join(members)))
PY
for build in cross native; do
    step "the stream tests of the $build game"
    game=$(echo "$scratch/$build"/*/roachlife.exe)
    ROACHLIFE_WINDOWS_NATIVE=1 python3 tests/windows/stream_test.py --game "$game" \
        --scratch "$scratch/$build-files"
done
