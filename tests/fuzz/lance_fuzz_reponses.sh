#!/bin/sh
# Builds the fuzz target of the terminal answers' reader with clang and
# libFuzzer and runs it.
# Usage: lance_fuzz_reponses.sh <source dir> <work dir>
set -eu
src=$1
travail=$2
. "$(dirname "$0")/fuzz_commun.sh"

mkdir -p "$travail/corpus"
clang++ $options_fuzz -fsanitize=fuzzer -I"$src" \
    "$src/tests/fuzz/fuzz_reponses_terminal.cpp" "$src/toolkit/terminal/reponses_terminal.cpp" -o "$travail/fuzz_reponses"
printf '\033_Gi=31;OK\033\\\033[4;325;484t\033[6;13;6t\033[?63;1;2;4;6c' >"$travail/corpus/xterm_kitty"
if lance_fuzz "$travail" ./fuzz_reponses corpus -max_len=4096 -timeout=10; then
    tail -n 15 "$travail/fuzz.log"
    exit 0
fi
tail -n 40 "$travail/fuzz.log"
exit 1
