// The circle edition: main menu, the two grids of circles and the screens
// the menu starts.
#pragma once

#include <cstdint>

#include "commun/menu.h"
#include "toolkit/ecran/console.h"

[[noreturn]] void menu_principal();

void choix_cercle_carre();  // F1: grid choice, purge, data entry
void tri_valeur();          // F2: class list
void traitement_fichier();  // F9: file menu

// Everything as at program start (for running the program again in tests).
void reinitialise_cercles();

// Layout of the current diameter: always the set of varcercle.
extern int16_t valdepcol;  // columns from a circle to the next in its row
extern int16_t valdeplig;  // lines from a row to the next
extern int16_t pasdedep;   // shift of the even rows to the right
extern int16_t fincol;     // column of the last circle of an odd row
extern int16_t finlig;     // line of the last row

// The diameter (25 or 50) with its whole layout and dimensions.
void prend_disposition(int16_t diametre);
// Screen position of the first circle of the current layout.
int origine_grille();

// Grid pictures: drawn once a run, then restored from these save areas of
// the rectangle (1,1)–(52,25).
inline constexpr int taille_image_grille = 2 * 52 * hauteur_ecran;
extern uint8_t bufcercles25[taille_image_grille];
extern uint8_t bufcercles50[taille_image_grille];
extern int16_t constab25;  // 1 until the 25 cm picture is drawn
extern int16_t constab50;

void cercle25();
void cercle50();
void aff_donees();  // every count in its circle

// Data entry.
void affiche_ecran();
void saisie();
