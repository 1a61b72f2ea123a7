// The map of SADIE's clustering index: each unit in its survey's own
// geometry (as the count map), coloured by ν from blue (a gap, ν < 0)
// through white to red (a patch, ν > 0), its ν written where there is
// room, the units past the thresholds outlined, and the thresholds
// marked on the legend.
#pragma once

#include <string>

#include "rapport/graphique.h"
#include "rapport/releve.h"
#include "rapport/sadie.h"

// The picture's name from the count map's: "-sadie" before the extension
// ("carte.svg" → "carte-sadie.svg").
std::string nom_carte_sadie(const char* carte);

// Draws it into `nom` (false with a French reason), or into memory.
bool dessine_carte_sadie(const char* nom, format_image format, const char* titre, const releve& r,
                         const resultats_sadie& s, const char** raison);
bool dessine_carte_sadie_memoire(format_image format, const char* titre, const releve& r, const resultats_sadie& s,
                                 std::string& sortie);

// The colour of ν on the map's scale, from −limite (dark blue) to
// +limite (dark red), white at 0.
void couleur_nu(double nu, double limite, double rvb[3]);
// The scale's end for a file: its largest |ν|, and at least 2 so that
// both thresholds are on it.
double limite_nu(const resultats_sadie& s);
