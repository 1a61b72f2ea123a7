// The framebuffer as text, for any UTF-8 terminal (tmux included): scaled
// onto the cells in Unicode braille, 2 × 4 dots a cell, each cell in the
// colour most of its dots have; the characters of outtextxy written as
// themselves at their nearest cell, so that the labels stay legible.
#pragma once

#include <cstdint>

#include "toolkit/image/graphique.h"

struct case_braille {
    char32_t glyphe;  // U+2800 + dots, a blank for none, or a character of a label
    uint8_t couleur;  // 0–15, on black
    bool operator==(const case_braille&) const = default;
};

// Braille dot bits of U+2800: columns left then right, top to bottom.
inline constexpr uint8_t points_braille[4][2] = {{0x01, 0x08}, {0x02, 0x10}, {0x04, 0x20}, {0x40, 0x80}};

// image onto colonnes × lignes cells, row by row into cases. A dot is
// raised when a pixel of its part of the image is lit, not counting the
// pixels of characters, which are written as characters instead.
void rendu_braille(const vue_image& image, int colonnes, int lignes, case_braille* cases);
