#!/bin/sh
# Builds the fuzz target of vorande-rapport's read path with clang and
# libFuzzer (both editions' count data in one program) and runs it for a
# bounded time: 30 s when CI is set, 5 s otherwise. Without clang++ the
# run is skipped (exit 77).
# Usage: lance_fuzz_rapport.sh <source dir> <work dir>
set -eu
src=$1
travail=$2
if ! command -v clang++ >/dev/null 2>&1; then
    echo "clang++ not found: fuzzing skipped"
    exit 77
fi
duree=5
if [ -n "${CI:-}" ]; then duree=30; fi
mkdir -p "$travail/corpus" "$travail/objets"
options="-std=c++20 -O1 -g -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -I$src"
for edition in grille cercles; do
    definitions=""
    if [ "$edition" = cercles ]; then definitions=-DVORANDE_CERCLES; fi
    for source in donnees/donnees.cpp donnees/fichier.cpp rapport/lecture_edition.cpp; do
        clang++ $options $definitions -c "$src/$source" -o "$travail/objets/$edition-$(basename "$source" .cpp).o"
    done
done
clang++ $options -fsanitize=fuzzer "$src/tests/fuzz/fuzz_rapport.cpp" "$src/rapport/releve.cpp" \
    "$src/rapport/statistiques.cpp" "$src/rapport/sortie.cpp" "$src/toolkit/cp437.cpp" "$travail"/objets/*.o \
    -o "$travail/fuzz_rapport"
# Seeds: both editions' own files.
cp "$src"/tests/fuzz/corpus/grille/* "$src"/tests/fuzz/corpus/cercles/* "$travail/corpus/" 2>/dev/null || true
statut=0
(cd "$travail" && ./fuzz_rapport corpus -dict="$src/tests/fuzz/lecture.dict" -max_total_time="$duree" \
    -max_len=20000 -timeout=10 -artifact_prefix="$travail/" -print_final_stats=1 >fuzz.log 2>&1) || statut=1
tail -n 25 "$travail/fuzz.log"
rm -f "$travail"/fuzz-rapport-*.txt
# libFuzzer's own failure code is 77, which CTest would take for a skip.
exit $statut
