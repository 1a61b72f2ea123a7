// The observed distribution against its Poisson expectation, as an SVG
// or PNG picture (cairo).
#pragma once

#include <string>

#include "rapport/releve.h"
#include "rapport/statistiques.h"

enum class format_image { svg, png, inconnu };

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

// The French reason for a cairo status that is not success.
const char* raison_cairo(int statut);

// The same picture into memory, for a page: the SVG document or the PNG
// bytes appended to `sortie`. False when cairo could not draw it.
bool dessine_graphique_memoire(format_image format, const char* titre, const releve& r, const statistiques& s,
                               std::string& sortie);
