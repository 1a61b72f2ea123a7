#!/bin/sh
# Builds the fuzz target of the terminal answers' reader with clang and
# libFuzzer and runs it for a bounded time: 30 s when CI is set, 5 s
# otherwise. Without clang++ the run is skipped (exit 77).
# Usage: lance_fuzz_reponses.sh <source dir> <work dir>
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
    "$src/tests/fuzz/fuzz_reponses_terminal.cpp" "$src/toolkit/reponses_terminal.cpp" -o "$travail/fuzz_reponses"
printf '\033_Gi=31;OK\033\\\033[4;325;484t\033[6;13;6t\033[?63;1;2;4;6c' >"$travail/corpus/xterm_kitty"
cd "$travail"
# libFuzzer's own failure code is 77, which CTest would take for a skip.
if ./fuzz_reponses corpus -max_total_time="$duree" -max_len=4096 -timeout=10 -artifact_prefix="$travail/" \
    -print_final_stats=1 >fuzz.log 2>&1; then
    tail -n 15 fuzz.log
    exit 0
fi
tail -n 40 fuzz.log
exit 1
