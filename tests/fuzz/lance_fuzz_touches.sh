#!/bin/sh
# Builds the fuzz target of the key decoder with clang and libFuzzer and
# runs it for a bounded time: 30 s when CI is set, 5 s otherwise. Any crash,
# hang or failed check fails the run; without clang++ the run is skipped
# (exit 77).
# Usage: lance_fuzz_touches.sh <source dir> <work dir>
set -eu
src=$1
travail=$2
if ! command -v clang++ >/dev/null 2>&1; then
    echo "clang++ not found: fuzzing skipped"
    exit 77
fi
duree=5
if [ -n "${CI:-}" ]; then duree=30; fi

mkdir -p "$travail/corpus"
clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all -I"$src" \
    "$src/tests/fuzz/fuzz_decodeur_touches.cpp" "$src/toolkit/decodeur_touches.cpp" "$src/toolkit/cp437.cpp" \
    -o "$travail/fuzz_touches"
echec=0
(cd "$travail" &&
    ./fuzz_touches corpus "$src/tests/fuzz/corpus/touches" -dict="$src/tests/fuzz/touches.dict" \
        -max_total_time="$duree" -max_len=8192 -timeout=5 -artifact_prefix="$travail/" \
        -print_final_stats=1 >fuzz.log 2>&1) || echec=1
tail -n 25 "$travail/fuzz.log"
# libFuzzer's own failure code is 77, which CTest would take for a skip.
exit $echec
