#!/bin/bash -eu
# ClusterFuzzLite's build of the fuzz targets (fuzz/), with the compiler, the sanitizer's
# flags and the fuzzing engine that it gives ($CXX, $CXXFLAGS, $LIB_FUZZING_ENGINE),
# into $OUT, each target with its seeds from fuzz/corpus/<target>/ beside it as
# fuzz_<target>_seed_corpus.zip. The sanitizer is ClusterFuzzLite's choice, so the
# project's own (ROACHLIFE_SANITIZE) stays off.
cmake -S "$SRC/roachlife" -B "$WORK/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DROACHLIFE_TESTS=OFF -DROACHLIFE_FUZZ=ON -DROACHLIFE_FUZZ_ENGINE="$LIB_FUZZING_ENGINE"
cmake --build "$WORK/build"
for seeds in "$SRC"/roachlife/fuzz/corpus/*/; do
    name=fuzz_$(basename "$seeds")
    cp "$WORK/build/fuzz/$name" "$OUT/"
    (cd "$seeds" && zip -q -r "$OUT/${name}_seed_corpus.zip" .)
done
