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

// What a map shows: each unit's colour and label (ligne, colonne from 0,
// a cell whose count is 0 or more), the units it outlines thick (none
// when null), its legend in the column at x from y0 over h, and a few
// words after the survey's shape under the title (none when null).
struct contenu_carte {
    void (*couleur)(const void* donnees, int ligne, int colonne, double rvb[3]);
    void (*etiquette)(const void* donnees, int ligne, int colonne, char* t, std::size_t place);
    bool (*marquee)(const void* donnees, int ligne, int colonne);
    void (*legende)(cairo_t* cr, const void* donnees, double x, double y0, double h);
    const char* sous_titre;
    const void* donnees;
};
// A map of that content, in the count map's frame and geometry.
bool dessine_carte_contenu(const char* nom, format_image format, const char* titre, const releve& r,
                           const contenu_carte& k, const char** raison);
bool dessine_carte_contenu_memoire(format_image format, const char* titre, const releve& r, const contenu_carte& k,
                                   std::string& sortie);

// A legend's colour bar at x from y0 over h, framed, in 64 slices from
// the top: couleur(i, 64, donnees, rvb) colours slice i.
void dessine_barre_legende(cairo_t* cr, double x, double y0, double h,
                           void (*couleur)(int i, int tranches, const void* donnees, double rvb[3]),
                           const void* donnees);
// Its width.
inline constexpr double largeur_barre_legende = 22;

// The circle picture's geometry for a diameter, in column steps: the
// shift of its even rows (from 1) and the distance between rows.
void geometrie_cercles_carte(int diametre, double& decalage, double& pas_ligne);

// The colour of a count on the scale, t from 0 (no object) to 1 (the
// file's largest count): light to dark, red, green, blue from 0 to 1.
void couleur_echelle(double t, double rvb[3]);
