#!/bin/sh
# Builds the fuzz target of the count file reader with clang and libFuzzer,
# once per edition, and runs both side by side. Any crash or failed check
# fails the run.
# Usage: lance_fuzz.sh <source dir> <work dir>
set -eu
src=$1
travail=$2
. "$(dirname "$0")/fuzz_commun.sh"

mkdir -p "$travail"
for edition in grille cercles; do
    definitions=""
    if [ "$edition" = cercles ]; then definitions=-DVORANDE_CERCLES; fi
    clang++ $options_fuzz -fsanitize=fuzzer $definitions -I"$src" \
        "$src/tests/fuzz/fuzz_lecture_disc.cpp" "$src/donnees/donnees.cpp" "$src/donnees/fichier.cpp" \
        "$src/donnees/lecture.cpp" "$src/donnees/texte_tableau.cpp" "$src/donnees/ecriture_disc.cpp" \
        "$src/donnees/sauvegarde_sur_place.cpp" "$src/donnees/copie_secours.cpp" "$src/donnees/verrou.cpp" "$src/toolkit/ecran/cp437.cpp" \
        -o "$travail/fuzz_$edition"
done

pids=""
for edition in grille cercles; do
    mkdir -p "$travail/$edition/corpus"
    lance_fuzz "$travail/$edition" "../fuzz_$edition" corpus "$src/tests/fuzz/corpus/$edition" \
        -dict="$src/tests/fuzz/lecture.dict" -max_len=20000 -timeout=10 &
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
exit $echec
