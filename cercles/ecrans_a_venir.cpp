// Screens still to be written: each returns at once to the main menu.
#include "cercles/cercles.h"

void tri_valeur() {}
void traitement_fichier() {}
