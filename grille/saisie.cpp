#include "grille/grille.h"
void saisie_tab() {}
