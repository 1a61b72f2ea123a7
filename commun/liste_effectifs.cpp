#include "commun/liste_effectifs.h"

#include <cstddef>

#include "donnees/donnees.h"
#include "toolkit/ecran/fenetres.h"
#include "toolkit/ecran/touches.h"

namespace {

constexpr int rangees = 12;

void ecrit_rangees(int x, int tampaff) {
    textcolor(cyan);
    textbackground(noir);
    for (int r = 0; r <= tampaff; ++r) {
        const int v = x + r;
        // The dots go first: the count and the dots after it then cover
        // columns 26 to 35 whatever the row held before.
        ecrit_a(29, r + 7, ".......");
        gotoxy(26, r + 7);
        cprintf(" %d..", effectifs[static_cast<std::size_t>(v)]);
        gotoxy(39, r + 7);
        cprintf(".....%d   ", v);
    }
}

}  // namespace

void liste_effectifs(const decor_liste& decor) {
    // The list works from the tally's own result: the circle edition keeps
    // its largest count local to this screen.
    const int plus_grand = calcule_effectifs();
    _setcursortype(0);
    textbackground(noir);
    textcolor(blanc);
    clrscr();
    rectangle(1, 18, 2, 56, decor.bas_cadre, bleu, blanc);
    decor.aides();
    bouton(decor.x_echap, decor.y_echap, "│ESC│"_cp, " MENU. ");
    rectangle(1, 20, 3, 36, 5, magenta, blanc);
    rectangle(1, 38, 3, 54, 5, magenta, blanc);
    textcolor(blanc);
    textbackground(magenta);
    ecrit_a(21, 4, "Nbr de cercles");
    ecrit_a(40, 4, "Nbr d'objets");
    rectangle(1, 20, 6, 36, 19, noir, cyan);
    rectangle(1, 38, 6, 54, 19, noir, cyan);

    // The first row shows x; the last row never goes past the largest count.
    const int dernier = plus_grand - (rangees - 1);
    int x = 0;
    for (;;) {
        ecrit_rangees(x, plus_grand < rangees - 1 ? plus_grand : rangees - 1);
        const uint16_t t = static_cast<uint16_t>(bioskey(0));
        if (t == touche_echap) {
            _setcursortype(2);
            return;
        }
        if (t == touche_debut) {
            x = 0;
        } else if (t == touche_haut) {
            x = x - 1 > 0 ? x - 1 : 0;
        } else if (t == touche_page_haut) {
            x = x - rangees > 0 ? x - rangees : 0;
        } else if (plus_grand >= rangees) {
            if (t == touche_fin) x = dernier;
            else if (t == touche_bas) x = x + 1 < dernier ? x + 1 : dernier;
            else if (t == touche_page_bas) x = x + rangees < dernier ? x + rangees : dernier;
        }
    }
}
