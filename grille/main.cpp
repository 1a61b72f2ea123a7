#include "grille/grille.h"
#include "donnees/fichier.h"
#include "toolkit/terminal/terminal.h"

// A hang-up or SIGTERM leaves the counts not yet saved in a copy.
int main() { return lance_dans_terminal(menu_principal, sauvegarde_urgence); }
