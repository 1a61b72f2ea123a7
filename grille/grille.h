// The grid edition: main menu and the screens it starts.
#pragma once

#include <cstdint>

#include "commun/menu.h"
#include "toolkit/image/graphique.h"

[[noreturn]] void menu_principal();

void saisie_tab();         // F1: dimensions and data entry
void tri_valeur();         // F2: distribution list
void courbe_graphique();   // F3: distribution graph
// The graph's axes: 20 pixels in from the edges (the left and bottom ones
// carry the axes, the top and right ones end them), ticks 5 pixels long,
// labels 10 pixels under the horizontal axis.
inline constexpr axes_image axes_courbe{20, 5, 10};
void attrib();             // F4: index map
void traitement_fichier(); // F9: file menu

// The directory browser. True on Enter: nomfichier holds the typed name
// (possibly empty). False on Escape: nothing stored.
bool lit_repert();

// Everything as at program start (for running the program again in tests).
void reinitialise_grille();

// Data entry.
void affiche_ecran();
// Edits tableau[ytab][xtab] in a field at the cursor. True on Enter; false
// when the user left for the main menu (Escape, or the table purged).
bool saisie(int16_t xtab, int16_t ytab);
