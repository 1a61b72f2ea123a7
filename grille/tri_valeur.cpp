// F2 of the main menu: the distribution list, its cursor caps on line 21.
#include "commun/liste_effectifs.h"
#include "grille/grille.h"
#include "toolkit/ecran/fenetres.h"

namespace {

void caps_curseur() {
    bout_curs_hb(22, 21, magenta, blanc);
    bout_curs_pgup_pgdn(31, 21, magenta, blanc);
    bout_curs_deb_fin(40, 21, magenta, blanc);
}

constexpr decor_liste decor_grille{25, caps_curseur, 49, 21};

}  // namespace

void tri_valeur() { liste_effectifs(decor_grille); }
