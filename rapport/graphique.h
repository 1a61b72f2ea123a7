// The observed distribution against its Poisson expectation, as an SVG
// or PNG picture (cairo).
#pragma once

#include <cairo.h>

#include <string>

#include "rapport/releve.h"
#include "rapport/statistiques.h"

enum class format_image { svg, png, inconnu };

// A round step (1, 2 or 5 times a power of ten) that gives at most
// `traits` intervals up to `haut`, for the axes of every picture.
double pas_rond(double haut, int traits);

// From the name's extension, .svg or .png in any case.
format_image format_de(const char* nom);

// The picture of the rang-th file (from 1) of `total`: the name given
// when there is one file, else with "-rang" before the extension
// ("distribution.svg" → "distribution-2.svg"). False when it does not fit.
bool nom_image(const char* modele, int rang, int total, char* nom, std::size_t place);

// Draws it into `nom`; titre names the count file. False with a French
// reason when cairo could not write it.
bool dessine_graphique(const char* nom, format_image format, const char* titre, const releve& r,
                       const statistiques& s, const char** raison);

// Any picture of the report: its size, and what draws it on a cairo
// context given `donnees`.
struct image_a_ecrire {
    format_image format;
    double largeur, hauteur;
    void (*dessin)(cairo_t* cr, const void* donnees);
    const void* donnees;
};

// Writes it into `nom` as dessine_graphique writes its own: beside its
// target then renamed onto it (a device or a pipe written as it is), a
// link replacing the file it names. False with a French reason.
bool ecrit_image(const char* nom, const image_a_ecrire& image, const char** raison);

// Any picture drawn into memory, for a page: the SVG document or the PNG
// bytes appended to `sortie`. False when cairo could not draw it.
bool dessine_en_memoire(const image_a_ecrire& image, std::string& sortie);
// The distribution picture so.
bool dessine_graphique_memoire(format_image format, const char* titre, const releve& r, const statistiques& s,
                               std::string& sortie);
