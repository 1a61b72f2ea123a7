// F2 of the main menu: the class list, with help lines in its frame and the
// Escape cap outside it.
#include "cercles/cercles.h"
#include "commun/liste_effectifs.h"

namespace {

void lignes_aide() {
    textcolor(blanc);
    textbackground(bleu);
    ecrit_a(20, 21, "            Deplacements");
    ecrit_a(20, 22, "  [Fleche HAUT] - [PgUp] - [DEBUT]");
    ecrit_a(20, 23, "  [Fleche BAS.] - [PgDn] - [FIN]");
}

constexpr decor_liste decor_cercles{24, lignes_aide, 65, 20};

}  // namespace

void tri_valeur() { liste_effectifs(decor_cercles); }
