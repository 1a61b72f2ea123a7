// A map of one file's counts in its survey's own geometry: rectangles
// for the grid edition, the staggered circles of the picture for the
// circle edition, each filled from a sequential colour scale with its
// legend (SVG or PNG, cairo).
#pragma once

#include <string>

#include "rapport/graphique.h"
#include "rapport/releve.h"

// The picture's size in its own units: 800 x 600, larger for a grid whose
// cells would be too small there to hold their counts at a readable size
// while the larger picture stays reasonable.
struct dimensions_carte {
    double largeur, hauteur;
};
dimensions_carte dimensions(const releve& r);

// Draws it into `nom`; titre names the count file. False with a French
// reason when cairo could not write it.
bool dessine_carte(const char* nom, format_image format, const char* titre, const releve& r, const char** raison);
// The same into memory, for a page: the SVG document or the PNG bytes
// appended to `sortie`.
bool dessine_carte_memoire(format_image format, const char* titre, const releve& r, std::string& sortie);

// The colour of a count on the scale, t from 0 (no object) to 1 (the
// file's largest count): light to dark, red, green, blue from 0 to 1.
void couleur_echelle(double t, double rvb[3]);
