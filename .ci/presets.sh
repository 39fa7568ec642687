#!/usr/bin/env bash
# make lint: the presets of the builds that only a hosted runner makes, configured here
# as far as CMake can without their systems, so that a slip in a preset, a toolchain
# file or a platform's branch of the CMake files fails here and not on the first push:
#   1. macos and macos-release, for Darwin with clang 14 (.ci/dry-run/darwin.cmake)
#      and an empty GoogleTest: no GNU-only flag and no static link on any line, the
#      unit tests and every end-to-end script configured, the macos test preset
#      running all but those labelled linux-only, the release universal (arm64 and
#      x86_64) for macOS 11 and later;
#   2. windows-msys2 and windows-msys2-release, with their toolchain file
#      (cmake/msys2-mingw64.cmake) in a stand-in for MSYS2's /mingw64: Debian's
#      MinGW-w64 compilers under MSYS2's names, an empty GoogleTest; the tests run
#      without Wine, the stream and console tests among them, and the release is
#      static.
# Configuring only: nothing is compiled, and it takes seconds.
set -euo pipefail
cd "$(dirname "$0")/.."

source .ci/install-missing.sh
install_missing cmake ninja-build clang-14 g++-mingw-w64-x86-64 libgtest-dev python3 tmux

fail() { printf 'presets.sh: %s\n' "$*" >&2; exit 1; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# configure PRESET [cmake options]: the preset configured in $scratch/PRESET.
configure() {
    local preset=$1
    shift
    cmake --preset "$preset" -B "$scratch/$preset" "$@" >"$scratch/$preset.log" 2>&1 ||
        { cat "$scratch/$preset.log" >&2; fail "$preset does not configure"; }
}

# googletest PREFIX: an empty GoogleTest in PREFIX, enough for find_package to take.
googletest() {
    mkdir -p "$1/include/gtest" "$1/lib"
    touch "$1/include/gtest/gtest.h" "$1/lib/libgtest.a" "$1/lib/libgtest_main.a"
}

# lacks BUILD WHAT PATTERN: fails when build.ninja of BUILD has a line matching PATTERN.
lacks() {
    if grep -E -- "$3" "$scratch/$1/build.ninja" >&2; then
        fail "$1 has $2 (above)"
    fi
}

# ---------------------------------------------------------------- 1. macOS
# Apple's clang drives lipo to join the architectures of a universal build; here a
# stand-in keeps the first.
mkdir "$scratch/bin"
cat >"$scratch/bin/lipo" <<'LIPO'
#!/bin/sh
while [ $# -gt 0 ]; do
    case $1 in -output) out=$2; shift 2 ;; -create) shift ;; *) first=${first:-$1}; shift ;; esac
done
cp "$first" "$out"
LIPO
chmod +x "$scratch/bin/lipo"
googletest "$scratch/googletest"
for preset in macos macos-release; do
    PATH=$scratch/bin:$PATH configure "$preset" --toolchain "$PWD/.ci/dry-run/darwin.cmake" \
        -DCMAKE_PREFIX_PATH="$scratch/googletest"
    lacks "$preset" "a static link" '(^| )-static( |$)'
    lacks "$preset" "GNU ld's options" '(-z,|-Wl,-z|-Map[=,]|--gc-sections|-rdynamic|--as-needed)'
    lacks "$preset" "a GNU extension of C++" '-std=gnu'
done
grep -q "^build tests/roachlife_tests " "$scratch/macos/build.ninja" ||
    fail "macos configures no unit tests"
# The macOS job's selection, by its test preset's filter (ctest --preset takes no other
# build folder than the preset's): every script test but those labelled linux-only,
# every end-to-end script among them. (The unit tests are listed only once built.)
excluded=$(python3 -c 'import json, sys
preset = next(p for p in json.load(sys.stdin)["testPresets"] if p["name"] == "macos")
print(preset["filter"]["exclude"]["label"])' <CMakePresets.json)
[ "$excluded" = linux-only ] || fail "the macos test preset leaves out $excluded, not linux-only"
listed() { ctest --test-dir "$scratch/macos" -N "$@" | sed -n 's/^ *Test *#[0-9]*: //p' | sort; }
all=$(listed)
selected=$(listed -LE "$excluded")
linux_only=$(listed -L linux-only)
[ -n "$selected" ] && [ -n "$linux_only" ] || fail "macos selects no script test, or labels none"
[ "$(printf '%s\n%s\n' "$selected" "$linux_only" | sort)" = "$all" ] ||
    fail "macos's tests, $selected and $linux_only (linux-only), are not all of its tests: $all"
for script in tests/e2e/test_*.py; do
    grep -qx "e2e.$(basename "$script" .py)" <<<"$all" || fail "macos has no test of $script"
done
echo "ok: the macOS job runs $(wc -l <<<"$selected") script tests; $(wc -l <<<"$linux_only") are linux-only"
flags=$(sed -n 's/^  FLAGS = //p' "$scratch/macos-release/build.ninja" | sort -u)
[ -n "$flags" ] || fail "macos-release compiles nothing"
while read -r line; do
    for want in "-arch arm64" "-arch x86_64" "-mmacosx-version-min=11.0"; do
        [[ " $line " == *" $want "* ]] || fail "macos-release compiles without $want: $line"
    done
done <<<"$flags"
echo "ok: macos and macos-release configure for Darwin, the release universal for macOS 11"

# ---------------------------------------------------------------- 2. MSYS2
prefix=$scratch/msys64/mingw64
mkdir -p "$prefix/bin"
googletest "$prefix"
for tool in gcc g++; do
    printf '#!/bin/sh\nexec x86_64-w64-mingw32-%s-posix "$@"\n' "$tool" >"$prefix/bin/x86_64-w64-mingw32-$tool"
done
ln -s "$(command -v x86_64-w64-mingw32-windres)" "$prefix/bin/windres"
chmod +x "$prefix/bin"/*
for preset in windows-msys2 windows-msys2-release; do
    PATH=$prefix/bin:$PATH configure "$preset"
    grep -qxF "set(CMAKE_CXX_COMPILER \"$prefix/bin/x86_64-w64-mingw32-g++\")" \
        "$scratch/$preset"/CMakeFiles/*/CMakeCXXCompiler.cmake ||
        fail "$preset takes another compiler than MSYS2's"
    grep -q 'static-libstdc++' "$scratch/$preset/build.ninja" || fail "$preset is not linked statically"
done
tests=$(ctest --test-dir "$scratch/windows-msys2" -N)
for script in stream console; do
    grep -q " windows\.$script\." <<<"$tests" || fail "windows-msys2 has no $script tests"
done
if grep -rl 'wine' --include=CTestTestfile.cmake "$scratch/windows-msys2" >&2; then
    fail "windows-msys2 runs tests under Wine (above)"
fi
grep -q "^build tests/roachlife_tests.exe " "$scratch/windows-msys2/build.ninja" ||
    fail "windows-msys2 configures no unit tests"
echo "ok: windows-msys2 and windows-msys2-release configure with MSYS2's compilers, tests without Wine"
