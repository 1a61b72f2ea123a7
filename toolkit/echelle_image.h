// The framebuffer brought to the size the terminal has for it: reduced
// keeping its proportions, a coloured pixel winning over the black around
// it so that no line one pixel wide vanishes; never enlarged.
#pragma once

#include <cstdint>

#include "graphique.h"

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
