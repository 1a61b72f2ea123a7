/*
 * Runs the main menu: boucle_menu draws the screen, turns a spinner while no key waits, and
 * otherwise looks the key up in the edition's table and calls its screen. Since that screen draws
 * over the menu, the whole menu is redrawn on return.
 */
#include "commun/menu.h"

#include "toolkit/ecran/fenetres.h"
#include "toolkit/ecran/touches.h"

uint16_t touche;
int16_t comp;

namespace {

constexpr char phases[4] = {'/', '\xC4', '\\', '\xB3'};

void tourne_spinner() {
    // comp cycles through 1 to 4: from 0 it becomes 1, from 4 it reaches 5 and wraps to 1, so comp
    // - 1 stays within phases.
    if (++comp >= 5) comp = 1;
    textbackground(bleu);
    textcolor(blanc);
    gotoxy(40, 17);
    cprintf("%c", phases[comp - 1]);
    delay(50);
}

}  // namespace

void dessine_menu(const menu_edition& m) {
    textmode(3);
    oublie_fenetres();
    textbackground(bleu);
    clrscr();
    if (m.cache_curseur_a_chaque_dessin) _setcursortype(0);
    logo(m.titre);
    rectangle(1, 39, 16, 41, 18, bleu, magenta_clair);
    textbackground(bleu);
    for (const cap_menu& c : m.caps) bouton(c.colonne, 21, c.touche, c.legende);
}

void reinitialise_menu() {
    touche = 0;
    comp = 0;
    oublie_fenetres();
}

void sortie_programme() {
    // clrscr clears just the current window, so the window is first widened to the full screen.
    window(1, 1, largeur_ecran, hauteur_ecran);
    bordure(noir);
    textbackground(noir);
    textcolor(gris_clair);
    _setcursortype(2);
    clrscr();
    fin_programme(1);
}

void boucle_menu(const menu_edition& m) {
    _setcursortype(0);
    comp = 0;
    dessine_menu(m);
    for (;;) {
        // Peeks without taking the key; bioskey(0) below removes it.
        if (bioskey(1) == 0) {
            tourne_spinner();
            continue;
        }
        touche = static_cast<uint16_t>(bioskey(0));
        if (touche == touche_maj_f10) sortie_programme();
        for (const ecran_menu& e : m.ecrans)
            if (e.code == touche) {
                e.ecran();
                dessine_menu(m);
                break;
            }
    }
}
