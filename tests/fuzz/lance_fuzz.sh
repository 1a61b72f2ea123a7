#!/bin/sh
# Builds the fuzz target of the count file reader with clang and libFuzzer,
# once per edition, and runs both for a bounded time: 30 s when CI is set,
# 5 s otherwise. Any crash or failed check fails the run; without clang++
# the run is skipped (exit 77).
# Usage: lance_fuzz.sh <source dir> <work dir>
set -eu
src=$1
travail=$2
if ! command -v clang++ >/dev/null 2>&1; then
    echo "clang++ not found: fuzzing skipped"
    exit 77
fi
duree=5
if [ -n "${CI:-}" ]; then duree=30; fi

mkdir -p "$travail"
for edition in grille cercles; do
    definitions=""
    if [ "$edition" = cercles ]; then definitions=-DVORANDE_CERCLES; fi
    clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
        $definitions -I"$src" \
        "$src/tests/fuzz/fuzz_lecture_disc.cpp" "$src/donnees/donnees.cpp" "$src/donnees/fichier.cpp" "$src/toolkit/cp437.cpp" \
        -o "$travail/fuzz_$edition"
done

pids=""
for edition in grille cercles; do
    mkdir -p "$travail/$edition/corpus"
    (cd "$travail/$edition" &&
        "../fuzz_$edition" corpus "$src/tests/fuzz/corpus/$edition" \
            -dict="$src/tests/fuzz/lecture.dict" -max_total_time="$duree" -max_len=20000 -timeout=10 \
            -artifact_prefix="$travail/$edition/" -print_final_stats=1 >fuzz.log 2>&1) &
    pids="$pids $!"
done
echec=0
for p in $pids; do
    wait "$p" || echec=1
done
for edition in grille cercles; do
    echo "== $edition"
    tail -n 25 "$travail/$edition/fuzz.log"
done
# libFuzzer's own failure code is 77, which CTest would take for a skip.
exit $echec
