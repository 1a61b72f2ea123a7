#include "donnees/donnees.h"

#include <algorithm>
#include <cstring>

#include "donnees/format_fichier.h"

inline namespace VORANDE_EDITION {

// The start table: none in the grid edition, the 25 cm grid of circles in
// the circle edition. The diameter is the one part of the table that the
// grid edition lacks: everything below reads and sets it through these.
#if defined(VORANDE_CERCLES)
namespace {
constexpr int16_t colonnes_depart = grilles_cercles[0].colonnes, lignes_depart = grilles_cercles[0].lignes,
                  diametre_depart = grilles_cercles[0].diametre;
}  // namespace
int16_t varcercle = diametre_depart;
namespace {
int16_t diametre_en_cours() { return varcercle; }
void prend_diametre(int16_t d) { varcercle = d; }
}  // namespace
#else
namespace {
constexpr int16_t colonnes_depart = 0, lignes_depart = 0, diametre_depart = 0;
int16_t diametre_en_cours() { return 0; }
void prend_diametre(int16_t) {}
}  // namespace
#endif

int16_t tableau[lignes_tableau][colonnes_tableau];
int16_t xfintab = colonnes_depart;
int16_t yfintab = lignes_depart;
int16_t highval;
std::array<int16_t, valeurs_max> effectifs;
char nomfichier[taille_nomfichier];

namespace {

// The table as last saved or read (at start: the start table).
table_entiere table_sauvee{{}, colonnes_depart, lignes_depart, diametre_depart};

}  // namespace

void garde_table(table_entiere& t) {
    std::memcpy(t.cellules, tableau, sizeof tableau);
    t.x = xfintab;
    t.y = yfintab;
    t.diametre = diametre_en_cours();
}

void installe_table(const table_entiere& t) {
    std::memcpy(tableau, t.cellules, sizeof tableau);
    xfintab = t.x;
    yfintab = t.y;
    prend_diametre(t.diametre);
}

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
    prend_diametre(diametre_depart);
    highval = 0;
    effectifs.fill(0);
    nomfichier[0] = '\0';
    marque_table_sauvee();
}

bool table_modifiee() {
    const int x = xfintab, y = yfintab;
    if (x <= 0 || y <= 0 || x > colonnes_max || y > lignes_max) return false;
    const table_entiere& t = table_sauvee;
    if (diametre_en_cours() != t.diametre || x != t.x || y != t.y) return true;
    for (int l = 1; l <= y; ++l)
        for (int c = 1; c <= x; ++c)
            if (tableau[l][c] != t.cellules[l][c]) return true;
    return false;
}

void marque_table_sauvee() { garde_table(table_sauvee); }

}  // namespace VORANDE_EDITION
