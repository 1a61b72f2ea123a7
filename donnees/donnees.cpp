#include "donnees/donnees.h"

#include <algorithm>
#include <cstring>

int16_t tableau[lignes_tableau][colonnes_tableau];
#if defined(VORANDE_CERCLES)
int16_t xfintab = 9;
int16_t yfintab = 11;
int16_t varcercle = 25;
#else
int16_t xfintab = 0;
int16_t yfintab = 0;
#endif
int16_t highval;
std::array<int16_t, valeurs_max> effectifs;
char nomfichier[taille_nomfichier];

int16_t calcule_effectifs() {
    highval = 0;
    for (int l = 1; l <= yfintab; ++l)
        for (int c = 1; c <= xfintab; ++c)
            if (tableau[l][c] >= highval) highval = tableau[l][c];
    std::fill_n(effectifs.begin(), highval + 1, int16_t{0});
    for (int c = 1; c <= xfintab; ++c)
        for (int l = 1; l <= yfintab; ++l)
            if (tableau[l][c] >= 0) ++effectifs[static_cast<std::size_t>(tableau[l][c])];
    return highval;
}

void reinitialise_donnees() {
    std::memset(tableau, 0, sizeof tableau);
#if defined(VORANDE_CERCLES)
    xfintab = 9;
    yfintab = 11;
    varcercle = 25;
#else
    xfintab = 0;
    yfintab = 0;
#endif
    highval = 0;
    effectifs.fill(0);
    nomfichier[0] = '\0';
}
