// F9 of the main menu: the file menu. Saves and reads go through the
// directory browser (or a name given with F3), inside the progress popup.
#include "commun/menu_fichier.h"
#include "donnees/donnees.h"
#include "grille/grille.h"

namespace {

// A save asks for a name only when none is known; a read always does.
bool nom_pour_sauver() { return nomfichier[0] != '\0' || lit_repert(); }

constexpr menu_fichier menu_grille{"SAUVER.", " LIRE. ", "RENOMER", {}, nom_pour_sauver, lit_repert, lecture_disc};

}  // namespace

void traitement_fichier() { boucle_fichier(menu_grille); }
