#!/usr/bin/env bash
# CI, and make lint: the code's conventions, the quickest check first.
#   1. installs what a fresh Debian machine lacks for them;
#   2. make format-check: the C++ sources as .clang-format wants them (clang-format 14);
#   3. pyflakes3 over the Python sources;
#   4. doc/check_copies.py: the rules and keys in every copy as doc/ says them (and
#      its own test, doc/test_check_copies.py);
#   5. make tidy: clang-tidy 14 over the C++ sources (.ci/tidy.sh);
#   6. the presets of the macOS and MSYS2 builds configured as far as CMake can here
#      (.ci/presets.sh);
#   7. the hosted CI's workflows: actionlint, and every action pinned (.ci/workflows.sh).
# Exits non-zero on the first failure.
#
#   ROACHLIFE_FORMAT_CHECK=0   skip the format check
#   ROACHLIFE_TIDY=0           skip clang-tidy altogether
#   ROACHLIFE_TIDY_FAIL=0      list clang-tidy's findings without failing on them
set -euo pipefail
cd "$(dirname "$0")/.."

FORMAT_CHECK=${ROACHLIFE_FORMAT_CHECK:-1}
TIDY=${ROACHLIFE_TIDY:-1}
TIDY_FAIL=${ROACHLIFE_TIDY_FAIL:-1}

step() { printf '\n== %s\n' "$*"; }
fail() { printf 'lint.sh: %s\n' "$*" >&2; exit 1; }

# ---------------------------------------------------------------- tools
needed=(make pyflakes3)
[ "$FORMAT_CHECK" = 0 ] || needed+=(clang-format-14)
# The tidy preset configures the game, the tests, the fuzz targets and the benchmarks
# with clang 14, and the tests' configuration looks for GoogleTest and Python.
[ "$TIDY" = 0 ] || needed+=(cmake ninja-build clang-tidy-14 clang-14 libgtest-dev python3)
source .ci/install-missing.sh
install_missing "${needed[@]}"

# ---------------------------------------------------------------- the checks
if [ "$FORMAT_CHECK" != 0 ]; then
    step "make format-check"
    make format-check || fail "sources differ from .clang-format: run make format"
    echo "ok: the sources follow .clang-format"
fi

step "pyflakes3"
mapfile -t python < <(git ls-files --cached --others --exclude-standard -- '*.py')
pyflakes3 "${python[@]}" || fail "pyflakes3 finds faults in the Python sources"
echo "ok: ${#python[@]} Python files"

step "the copies of the rules and keys"
python3 doc/check_copies.py || fail "a copy of a text of doc/ differs from it"
python3 doc/test_check_copies.py || fail "the check of the copies misses a change"

if [ "$TIDY" != 0 ]; then
    step "make tidy"
    make tidy TIDY_FAIL="$TIDY_FAIL" || fail "clang-tidy has findings"
fi

step "the macOS and MSYS2 presets"
bash .ci/presets.sh || fail "a preset of another system does not configure as it should"

step "the workflows"
bash .ci/workflows.sh || fail "the workflows have faults"

step "lint.sh: all checks passed"
