// The count table of a survey and its value distribution.
#pragma once

#include <array>
#include <cstdint>

#include "donnees/dimensions.h"

inline namespace VORANDE_EDITION {

// Counts, tableau[line][column]; the survey is lines 1–yfintab, columns
// 1–xfintab. Line 0 and column 0 hold no counts.
extern int16_t tableau[lignes_tableau][colonnes_tableau];
extern int16_t xfintab;  // columns in use
extern int16_t yfintab;  // lines in use
#if defined(VORANDE_CERCLES)
extern int16_t varcercle;  // circle diameter in centimetres, 25 or 50
#endif

// A slot for every count a cell can hold, so every count typed or loaded
// has its place in the list and the graph; negative counts have none.
inline constexpr int valeurs_max = 32768;
extern int16_t highval;                             // largest count of the last tally, ≥ 0
extern std::array<int16_t, valeurs_max> effectifs;  // slot v: cells holding v

inline constexpr int taille_nomfichier = 80;
extern char nomfichier[taille_nomfichier];  // CP437 bytes as typed, "" until named

// Rebuilds highval and effectifs[0..highval] from the cells in use.
int16_t calcule_effectifs();

// Everything as at program start.
void reinitialise_donnees();

// True when the table holds cells and its dimensions (diameter), or a
// count in use, differ from those of the last save or read that
// succeeded, or of the start: counts that an ending program would lose.
// A table without cells has no count to lose.
bool table_modifiee();

// The table as it is now becomes what table_modifiee compares with.
void marque_table_sauvee();

// A whole table apart from the globals: its counts, dimensions and, in
// the circle edition, diameter (0 in the grid edition). The one copy of
// the table's state besides the globals, for the table as last saved and
// the table a read checks before the globals take it.
struct table_entiere {
    int16_t cellules[lignes_tableau][colonnes_tableau];
    int16_t x, y;
    int16_t diametre;
};
// The globals into `t`, and `t` into the globals.
void garde_table(table_entiere& t);
void installe_table(const table_entiere& t);

}  // namespace VORANDE_EDITION
