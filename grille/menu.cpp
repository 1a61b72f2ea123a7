#include <array>

#include "donnees/donnees.h"
#include "grille/grille.h"
#include "toolkit/fenetres.h"
#include "toolkit/touches.h"

uint16_t touche;
int16_t comp;

namespace {

struct entree_menu {
    uint16_t code;
    void (*ecran)();
};

// Whole codes are compared: Shift-F1 or Ctrl-F1 start nothing.
constexpr std::array<entree_menu, 5> ecrans = {{
    {touche_f1, saisie_tab},
    {touche_f2, tri_valeur},
    {touche_f3, courbe_graphique},
    {touche_f4, attrib},
    {touche_f9, traitement_fichier},
}};

constexpr char phases[4] = {'/', '\xC4', '\\', '\xB3'};

void dessine_menu() {
    textmode(3);
    oublie_fenetres();
    textbackground(bleu);
    clrscr();
    _setcursortype(0);
    logo("VORANDE TALVEN - Version 0.20");
    rectangle(1, 39, 16, 41, 18, bleu, magenta_clair);
    textbackground(bleu);
    bouton(8, 21, "│F.1│"_cp, "SAISIE.");
    bouton(16, 21, "│F.2│"_cp, " TRIER ");
    bouton(24, 21, "│F.3│"_cp, " GRAPH ");
    bouton(32, 21, "│F.4│"_cp, "ATTRIB.");
    bouton(64, 21, "│F.9│"_cp, "FICHIER");
    bouton(72, 21, "S-F10", "SORTIR.");
}

[[noreturn]] void sortie_programme() {
    window(1, 1, largeur_ecran, hauteur_ecran);
    textbackground(noir);
    textcolor(gris_clair);
    _setcursortype(2);
    clrscr();
    fin_programme(1);
}

void tourne_spinner() {
    if (++comp >= 5) comp = 1;
    textbackground(bleu);
    textcolor(blanc);
    gotoxy(40, 17);
    cprintf("%c", phases[comp - 1]);
    delay(50);
}

}  // namespace

void menu_principal() {
    dessine_menu();
    for (;;) {
        if (bioskey(1) == 0) {
            tourne_spinner();
            continue;
        }
        touche = static_cast<uint16_t>(bioskey(0));
        if (touche == touche_maj_f10) sortie_programme();
        for (const entree_menu& e : ecrans)
            if (e.code == touche) {
                e.ecran();
                dessine_menu();
                break;
            }
    }
}

void reinitialise_grille() {
    touche = 0;
    comp = 0;
    oublie_fenetres();
    reinitialise_donnees();
}
