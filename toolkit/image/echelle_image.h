// The framebuffer and the terminal's pixels: the size to draw on for a
// picture area (a whole scale of it), and the picture that fills the area,
// each pixel of the framebuffer shown as s × s pixels, centred. Where the
// area has become smaller than the drawing (the terminal was made smaller
// after it), the drawing is reduced keeping its proportions, a coloured
// pixel winning over the black around it so that no line one pixel wide
// vanishes.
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

// The largest picture area handled; a larger one is shown at this size,
// centred by cells (a 4K screen is 3840 × 2160).
inline constexpr int largeur_zone_max = 3840, hauteur_zone_max = 2400;

// The area the picture covers in the 80 × 25 screen's place, for cells of
// largeur_case × hauteur_case pixels: its size (the screen's pixels, at
// most the largest area) and its top-left cell (0-based, from the
// screen's), centred by cells where it is smaller. With ligne_libre, the
// picture leaves the screen's last line free (a sixel picture leaves the
// cursor under it, which would scroll the terminal were it the terminal's
// last line).
struct place_image {
    int colonne, ligne;
    taille_pixels taille;
    bool operator==(const place_image&) const = default;
};
place_image place_dans_ecran(int largeur_case, int hauteur_case, bool ligne_libre);

// The size to draw on for an area: the area ÷ s, rounded down, for the
// largest whole s that keeps it at least 640 × 400 (1 below that), and a
// larger s where the framebuffer could not hold it.
inline constexpr int largeur_virtuelle_voulue = 640, hauteur_virtuelle_voulue = 400;
struct ecran_virtuel {
    int echelle;
    taille_pixels taille;
    bool operator==(const ecran_virtuel&) const = default;
};
ecran_virtuel ecran_pour_zone(taille_pixels zone);

// source into an area of zone pixels, row by row into dest, black around
// it: each pixel as s × s, for the largest whole s that fits, centred (the
// margins differ by one pixel at most); reduced where it does not fit at
// s = 1. Where the picture lies in the area, and s (0: reduced).
struct position_image {
    int x, y;
    taille_pixels taille;
    int echelle;
    bool operator==(const position_image&) const = default;
};
position_image compose(const vue_image& source, taille_pixels zone, uint8_t* dest);
