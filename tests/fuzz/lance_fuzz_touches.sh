#!/bin/sh
# Builds the fuzz target of the key decoder with clang and libFuzzer and
# runs it. Any crash, hang or failed check fails the run.
# Usage: lance_fuzz_touches.sh <source dir> <work dir>
set -eu
src=$1
travail=$2
. "$(dirname "$0")/fuzz_commun.sh"

mkdir -p "$travail/corpus"
clang++ $options_fuzz -fsanitize=fuzzer -I"$src" \
    "$src/tests/fuzz/fuzz_decodeur_touches.cpp" "$src/toolkit/terminal/decodeur_touches.cpp" "$src/toolkit/ecran/cp437.cpp" \
    -o "$travail/fuzz_touches"
echec=0
lance_fuzz "$travail" ./fuzz_touches corpus "$src/tests/fuzz/corpus/touches" -dict="$src/tests/fuzz/touches.dict" \
    -max_len=8192 -timeout=5 || echec=1
tail -n 25 "$travail/fuzz.log"
exit $echec
