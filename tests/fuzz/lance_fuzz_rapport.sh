#!/bin/sh
# Builds the fuzz target of vorande-rapport's read path with clang and
# libFuzzer (both editions' count data in one program) and runs it.
# Usage: lance_fuzz_rapport.sh <source dir> <work dir>
set -eu
src=$1
travail=$2
. "$(dirname "$0")/fuzz_commun.sh"

# The objects afresh: one left from a source since renamed would be linked too.
rm -rf "$travail/objets"
mkdir -p "$travail/corpus" "$travail/objets"
# Objects of sources since renamed would link twice: each run builds them all anew.
rm -f "$travail"/objets/*.o
options="$options_fuzz -I$src"
for edition in grille cercles; do
    definitions=""
    if [ "$edition" = cercles ]; then definitions=-DVORANDE_CERCLES; fi
    for source in donnees/donnees.cpp donnees/fichier.cpp donnees/lecture.cpp donnees/texte_tableau.cpp donnees/ecriture_disc.cpp \
                  donnees/sauvegarde_sur_place.cpp donnees/copie_secours.cpp donnees/verrou.cpp rapport/lecture_edition.cpp; do
        clang++ $options -fsanitize=fuzzer-no-link $definitions -c "$src/$source" \
            -o "$travail/objets/$edition-$(basename "$source" .cpp).o"
    done
done
clang++ $options -fsanitize=fuzzer "$src/tests/fuzz/fuzz_rapport.cpp" "$src/rapport/releve.cpp" \
    "$src/rapport/statistiques.cpp" "$src/rapport/binomiale_negative.cpp" "$src/rapport/spatial.cpp" \
    "$src/rapport/sortie.cpp" "$src/rapport/libelles.cpp" "$src/rapport/chiffres.cpp" "$src/rapport/sortie_sadie.cpp" "$src/rapport/echappement.cpp" \
    "$src/toolkit/ecran/cp437.cpp" "$travail"/objets/*.o \
    -o "$travail/fuzz_rapport"
# Seeds: both editions' own files.
cp "$src"/tests/fuzz/corpus/grille/* "$src"/tests/fuzz/corpus/cercles/* "$travail/corpus/" 2>/dev/null || true
statut=0
lance_fuzz "$travail" ./fuzz_rapport corpus -dict="$src/tests/fuzz/lecture.dict" -max_len=20000 -timeout=10 || statut=1
tail -n 25 "$travail/fuzz.log"
rm -f "$travail"/fuzz-rapport-*.txt
exit $statut
