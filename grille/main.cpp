#include "grille/grille.h"
#include "commun/secours.h"
#include "toolkit/terminal/terminal.h"

// A hang-up or SIGTERM leaves the counts not yet saved in a copy, the one
// being typed with them.
int main() { return lance_dans_terminal(menu_principal, secours_saisie); }
