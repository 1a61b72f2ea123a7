// What the count file fixes alike for both editions and the report, with
// no table: compiled in no edition's namespace.
#pragma once

#include <cstdint>

// The first byte of a file whose save in place is under way, or was cut
// (no layout starts with it).
inline constexpr char marque_interrompue = '*';

// The grid edition's largest table, 100 columns by 200 lines, which the
// circle edition's reader needs too: a file it refuses that is a grid
// file is named as such.
inline constexpr int colonnes_grille = 100, lignes_grille = 200;

// The circle edition's two grids: a diameter in centimetres and how many
// circles it has across (columns) and down (lines). The count file, the
// start table, the circle screens and the report's map take their sizes
// from here; where each grid stands on the screen is the screens' own.
struct grille_cercles {
    int16_t diametre, colonnes, lignes;
};

// The first is the grid a run starts with.
inline constexpr grille_cercles grilles_cercles[] = {{25, 9, 11}, {50, 5, 5}};
inline constexpr int nombre_grilles_cercles = sizeof grilles_cercles / sizeof grilles_cercles[0];

// Where a diameter's grid is in grilles_cercles; -1 for a diameter no grid has.
constexpr int indice_grille(int diametre) {
    for (int i = 0; i < nombre_grilles_cercles; ++i)
        if (grilles_cercles[i].diametre == diametre) return i;
    return -1;
}
