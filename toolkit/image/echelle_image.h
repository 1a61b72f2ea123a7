// The framebuffer brought to the size the terminal has for it: reduced
// keeping its proportions, a coloured pixel winning over the black around
// it so that no line one pixel wide vanishes; never enlarged.
#pragma once

#include <cstdint>

#include "toolkit/image/graphique.h"

struct taille_pixels {
    int largeur, hauteur;
    bool operator==(const taille_pixels&) const = default;
};

// The largest size of the image's proportions within the area, or the
// image's own size where it fits.
taille_pixels taille_ajustee(int largeur_image, int hauteur_image, int largeur_zone, int hauteur_zone);

// source reduced to largeur × hauteur (at most its own size) into dest, row
// by row. Each pixel of dest takes the colour most of the lit pixels of
// its part of the source have (on a tie the higher colour number: the
// curve over the axes), black only when none is lit.
void reduit(const vue_image& source, int largeur, int hauteur, uint8_t* dest);

// Where the picture goes in the 80 × 25 screen's area, for cells of
// largeur_case × hauteur_case pixels: its size and its top-left cell
// (0-based, from the area's). With ligne_libre, the line under the area's
// last is not one the picture may reach, so it keeps one line free below
// it (a sixel picture leaves the cursor under it, which would scroll).
struct place_image {
    int colonne, ligne;
    taille_pixels taille;
    bool operator==(const place_image&) const = default;
};
place_image place_dans_ecran(int largeur_case, int hauteur_case, bool ligne_libre);
