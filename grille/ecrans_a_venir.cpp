// Screens still to be written: each returns at once to the main menu.
#include "grille/grille.h"

void tri_valeur() {}
void attrib() {}
void traitement_fichier() {}
