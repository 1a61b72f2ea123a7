// F9 of the main menu: the file menu. Names are typed at a prompt; the file
// carries the circle diameter.
#include <array>

#include "cercles/cercles.h"
#include "commun/menu_fichier.h"
#include "donnees/donnees.h"

namespace {

// F4 has a cap but does nothing in this edition.
constexpr std::array<cap_menu, 1> cap_repertoire = {{{48, "│F.4│"_cp, "REPERT."}}};

bool nom_si_aucun() {
    if (nomfichier[0] == '\0') demande_nom();
    return true;
}

bool nouveau_nom() {
    demande_nom();
    return true;
}

// The layout follows the diameter read, so that the grid shown is the one
// of the file's circles.
resultat_fichier lecture_et_disposition() {
    const resultat_fichier r = lecture_disc();
    if (r.code == fichier_ok) prend_disposition(varcercle);
    return r;
}

constexpr menu_fichier menu_cercles{" SAUVE ", "LECTURE", "NEW NOM", cap_repertoire, nom_si_aucun, nouveau_nom, lecture_et_disposition};

}  // namespace

void traitement_fichier() { boucle_fichier(menu_cercles); }
