#include "donnees/donnees.h"

#include <algorithm>
#include <cstring>

#include "donnees/format_fichier.h"

inline namespace VORANDE_EDITION {

namespace {

// The start table: none in the grid edition, the 25 cm grid of circles in
// the circle edition.
#if defined(VORANDE_CERCLES)
constexpr int16_t colonnes_depart = grilles_cercles[0].colonnes, lignes_depart = grilles_cercles[0].lignes,
                  diametre_depart = grilles_cercles[0].diametre;
#else
constexpr int16_t colonnes_depart = 0, lignes_depart = 0;
#endif

}  // namespace

int16_t tableau[lignes_tableau][colonnes_tableau];
int16_t xfintab = colonnes_depart;
int16_t yfintab = lignes_depart;
#if defined(VORANDE_CERCLES)
int16_t varcercle = diametre_depart;
#endif
int16_t highval;
std::array<int16_t, valeurs_max> effectifs;
char nomfichier[taille_nomfichier];

namespace {

// The table as last saved or read (at start: the start table).
int16_t tableau_sauve[lignes_tableau][colonnes_tableau];
int16_t x_sauve = colonnes_depart;
int16_t y_sauve = lignes_depart;
#if defined(VORANDE_CERCLES)
int16_t diametre_sauve = diametre_depart;
#endif

}  // namespace

int16_t calcule_effectifs() {
    // Locals: every global here is int16_t, so a store to effectifs could
    // alias the table and the dimensions and would force them to be read
    // again at each cell.
    const int x = xfintab, y = yfintab;
    int plus_grand = 0;
    for (int l = 1; l <= y; ++l)
        for (int c = 1; c <= x; ++c)
            if (tableau[l][c] >= plus_grand) plus_grand = tableau[l][c];
    highval = static_cast<int16_t>(plus_grand);
    std::fill_n(effectifs.begin(), plus_grand + 1, int16_t{0});
    // Line by line, along memory; the order does not change the counts.
    for (int l = 1; l <= y; ++l)
        for (int c = 1; c <= x; ++c)
            if (tableau[l][c] >= 0) ++effectifs[static_cast<std::size_t>(tableau[l][c])];
    return highval;
}

void reinitialise_donnees() {
    std::memset(tableau, 0, sizeof tableau);
    xfintab = colonnes_depart;
    yfintab = lignes_depart;
#if defined(VORANDE_CERCLES)
    varcercle = diametre_depart;
#endif
    highval = 0;
    effectifs.fill(0);
    nomfichier[0] = '\0';
    marque_table_sauvee();
}

bool table_modifiee() {
    const int x = xfintab, y = yfintab;
    if (x <= 0 || y <= 0 || x > colonnes_max || y > lignes_max) return false;
#if defined(VORANDE_CERCLES)
    if (varcercle != diametre_sauve) return true;
#endif
    if (x != x_sauve || y != y_sauve) return true;
    for (int l = 1; l <= y; ++l)
        for (int c = 1; c <= x; ++c)
            if (tableau[l][c] != tableau_sauve[l][c]) return true;
    return false;
}

void marque_table_sauvee() {
    std::memcpy(tableau_sauve, tableau, sizeof tableau);
    x_sauve = xfintab;
    y_sauve = yfintab;
#if defined(VORANDE_CERCLES)
    diametre_sauve = varcercle;
#endif
}

}  // namespace VORANDE_EDITION
