#!/usr/bin/env bash
# Reliability: the whole test suite (unit and end-to-end) built with AddressSanitizer
# and UndefinedBehaviorSanitizer, then every fuzz target for a fixed time from its
# seed corpus. Exits non-zero on the first suite that fails.
#
#   .ci/reliability.sh            both
#   .ci/reliability.sh asan       the sanitizer suite only
#   .ci/reliability.sh fuzz       the fuzz targets only (FUZZ_SECONDS each, default 30)
#
# The fuzzers run side by side from copies of fuzz/corpus, so that nothing they find
# is written into the work tree. A crashing input is kept in build/fuzz/findings/.
# The fuzz part also builds the targets as ClusterFuzzLite does (.clusterfuzzlite/).
# Each part installs what it needs in CI only (see install-missing.sh).
set -euo pipefail
cd "$(dirname "$0")/.."

FUZZ_SECONDS=${FUZZ_SECONDS:-30}
parts=("$@")
[ ${#parts[@]} -gt 0 ] || parts=(asan fuzz)

source .ci/install-missing.sh

run_asan() {
    echo "== The test suite under AddressSanitizer and UndefinedBehaviorSanitizer"
    install_missing "${test_suite_packages[@]}"
    cmake --preset asan >/dev/null
    cmake --build --preset asan
    ctest --preset asan
}

run_fuzz() {
    echo "== Fuzzing, ${FUZZ_SECONDS} s for each target"
    install_missing cmake ninja-build clang-14 libclang-rt-14-dev
    cmake --preset fuzz >/dev/null
    cmake --build --preset fuzz
    local work findings failed=()
    work=$(mktemp -d)
    findings=build/fuzz/findings
    rm -rf "$findings"
    local seeds name
    for seeds in fuzz/corpus/*/; do
        name=$(basename "$seeds")
        mkdir -p "$work/$name/corpus" "$work/$name/artifacts"
        cp "$seeds"* "$work/$name/corpus/"
        build/fuzz/fuzz/fuzz_"$name" -max_total_time="$FUZZ_SECONDS" -timeout=10 \
            -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$work/$name/artifacts/" \
            "$work/$name/corpus" >"$work/$name/log" 2>&1 &
        echo "$!" >"$work/$name/pid"
    done
    for seeds in fuzz/corpus/*/; do
        name=$(basename "$seeds")
        if wait "$(cat "$work/$name/pid")"; then
            echo "fuzz_$name: $(grep -m1 -E '^stat::number_of_executed_units' "$work/$name/log" \
                | awk '{print $2}') runs, no fault"
        else
            failed+=("$name")
            echo "fuzz_$name: FAULT"
            tail -n 40 "$work/$name/log"
            mkdir -p "$findings/$name"
            cp "$work/$name/artifacts/"* "$findings/$name/" 2>/dev/null || true
            echo "the input is in $findings/$name/; run it again with build/fuzz/fuzz/fuzz_$name FILE"
        fi
    done
    rm -rf "$work"
    cflite_build
    if [ ${#failed[@]} -gt 0 ]; then
        echo "fuzzing found faults in: ${failed[*]}"
        return 1
    fi
}

# ClusterFuzzLite's build (.clusterfuzzlite/build.sh), as its image runs it, with
# clang 14 and libFuzzer in place of the image's: every target and its seeds in $OUT.
cflite_build() {
    echo "== ClusterFuzzLite's build script"
    install_missing zip
    local root target
    root=$(mktemp -d)
    mkdir "$root/src" "$root/out" "$root/work"
    ln -s "$PWD" "$root/src/roachlife"
    SRC=$root/src OUT=$root/out WORK=$root/work CC=clang-14 CXX=clang++-14 \
        CXXFLAGS="-fsanitize=address -fsanitize=fuzzer-no-link" \
        LIB_FUZZING_ENGINE=-fsanitize=fuzzer bash .clusterfuzzlite/build.sh >"$root/log" 2>&1 ||
        { cat "$root/log"; rm -rf "$root"; return 1; }
    for target in fuzz/corpus/*/; do
        target=fuzz_$(basename "$target")
        [ -x "$root/out/$target" ] && [ -s "$root/out/${target}_seed_corpus.zip" ] ||
            { echo "ClusterFuzzLite's build made no $target with its seeds"; rm -rf "$root"; return 1; }
    done
    rm -rf "$root"
    echo "ok: every target and its seeds"
}

started=$SECONDS
for part in "${parts[@]}"; do
    case "$part" in
        asan) run_asan ;;
        fuzz) run_fuzz ;;
        *) echo "unknown part: $part (asan or fuzz)" >&2; exit 2 ;;
    esac
done
echo "reliability: ${parts[*]} passed in $((SECONDS - started)) s"
