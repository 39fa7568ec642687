#!/usr/bin/env bash
# make tidy: clang-tidy 14 with .clang-tidy over every C++ source of the game, the
# tests, the fuzz targets and the benchmarks' helpers, from the compilation database of
# the tidy preset (build/tidy). Fails on any finding (TIDY_FAIL=0: lists them and
# passes), and always when clang-tidy is missing, checks no file, or fails to run.
# CLANG_TIDY and RUN_CLANG_TIDY name other programs than clang-tidy-14's.
set -euo pipefail
cd "$(dirname "$0")/.."

TIDY_FAIL=${TIDY_FAIL:-1}
fail() { printf 'make tidy: %s\n' "$*" >&2; exit 1; }

tidy=${CLANG_TIDY:-$(command -v clang-tidy-14 || command -v clang-tidy || true)}
run=${RUN_CLANG_TIDY:-$(command -v run-clang-tidy-14 || command -v run-clang-tidy || true)}
[ -n "$tidy" ] && [ -x "$tidy" ] && [ -n "$run" ] && [ -x "$run" ] ||
    fail "clang-tidy is not installed; install it with: sudo apt-get install clang-tidy-14"
# The fuzz targets are configured for clang, so that their sources are in the database.
command -v clang++-14 >/dev/null ||
    fail "clang++-14 is not installed; install it with: sudo apt-get install clang-14"

cmake --preset tidy >/dev/null
out=build/tidy
dirs='console|game|random|tests|bench|fuzz'
checked=$(python3 - "$PWD" "$dirs" <<'PY'
import json, re, sys
root, dirs = sys.argv[1], sys.argv[2]
with open("build/tidy/compile_commands.json") as f:
    files = sorted({e["file"] for e in json.load(f)
                    if re.match(re.escape(root) + "/((%s)/|main\\.cpp$)" % dirs, e["file"])})
print("\n".join(files))
PY
)
count=$(printf '%s' "$checked" | grep -c . || true)
[ "$count" -gt 0 ] || fail "no source to check in $out/compile_commands.json"
for part in ${dirs//|/ }; do
    [ "$part" = bench ] || printf '%s\n' "$checked" | grep -q "^$PWD/$part/" ||
        fail "no file of $part/ in $out/compile_commands.json"
done

status=0
"$run" -clang-tidy-binary "$tidy" -p "$out" -quiet "$PWD/($dirs)/" \
    >"$out/findings.raw" 2>"$out/errors.txt" || status=$?
sed 's/\x1b\[[0-9;]*m//g' "$out/findings.raw" >"$out/findings.txt"
grep -E ': (warning|error):' "$out/findings.txt" | sort -u >"$out/findings-unique.txt" || true
cat "$out/findings-unique.txt"
findings=$(wc -l <"$out/findings-unique.txt")
if [ "$status" -ne 0 ] && [ "$findings" -eq 0 ]; then
    tail -n 20 "$out/errors.txt" >&2
    fail "clang-tidy failed (status $status) without a finding; see $out/errors.txt"
fi
echo "clang-tidy: $findings findings in $count files (details: $out/findings.txt)"
[ "$findings" -eq 0 ] || [ "$TIDY_FAIL" = 0 ]
