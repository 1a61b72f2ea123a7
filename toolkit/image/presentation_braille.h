// The framebuffer as text, for any terminal the text screens reach (tmux
// included): Unicode braille, 2 × 4 dots a cell, each cell in the colour
// most of its lit pixels have; the characters of outtextxy written as
// themselves at their cell, so that the labels stay legible.
//
// The screen to draw on is sized for the cells: 8 pixels a cell across, so
// that a character of the 8 × 8 font is one cell, and as many down as the
// cells' real proportions give. Where the drawing has told where its axes
// go (annonce_axes), its height and a shift of a pixel are chosen for
// them: each axis is then one dot thick, on one row and one column of
// cells, with the ticks in the axis's cells and the labels in cells of
// their own.
#pragma once

#include <cstdint>

#include "toolkit/image/echelle_image.h"
#include "toolkit/image/graphique.h"

struct case_braille {
    char32_t glyphe;  // U+2800 + dots, a blank for none, or a character of a label
    uint8_t couleur;  // 0–15, on black
    bool operator==(const case_braille&) const = default;
};

// Braille dot bits of U+2800: columns left then right, top to bottom.
inline constexpr uint8_t points_braille[4][2] = {{0x01, 0x08}, {0x02, 0x10}, {0x04, 0x20}, {0x40, 0x80}};

// How pixels fall on cells: a cell is largeur_case × hauteur_case pixels,
// its dots split them in 2 across and 4 down (rounded down), and pixel x
// lies decalage_x pixels right of the cells' left edge.
struct grille_braille {
    int largeur_case, hauteur_case, decalage_x;
    bool operator==(const grille_braille&) const = default;
};

// The grid and the size to draw on for the 80 × 25 screen's cells, each
// largeur_px × hauteur_px pixels on the terminal (a 1 : 2 cell where the
// terminal says nothing), chosen for the axes where there are any.
struct ecran_braille {
    grille_braille grille;
    taille_pixels taille;
    bool operator==(const ecran_braille&) const = default;
};
ecran_braille ecran_pour_cases(int largeur_px, int hauteur_px, const axes_image* axes);

// image onto colonnes × lignes cells, row by row into cases. A dot is
// raised when a pixel of its part of the image is lit, not counting the
// pixels of characters, which are written as characters instead: each at
// the cell under its middle, the later ones over the earlier.
void rendu_braille(const vue_image& image, const grille_braille& grille, int colonnes, int lignes, case_braille* cases);
