/*
 * Popups form a stack: opening one copies the cells it will cover into the area for its depth, and
 * closing it, innermost first, puts them back. The other widgets draw straight over the screen and
 * save nothing. They all share the console's window and colours, which they change and don't
 * restore. Since text is placed relative to the window, the widgets return to the full screen
 * before drawing at screen coordinates.
 */
#include "toolkit/ecran/fenetres.h"

#include <cassert>

pile_fenetres fenetres;

namespace {

void plein_ecran() { window(1, 1, largeur_ecran, hauteur_ecran); }

struct cap_fixe {
    texte_ecran rangees[3];
    texte_ecran legende;
};

// The cap fills five columns and three rows; the seven-character legend starts one column further
// left to centre under it. With x = 10 the cap spans columns 10–14 and the legend 9–15, so x must
// be at least 2.
void bout_curs(const cap_fixe& cap, int x, int y, int coulf, int coulc) {
    window(x, y, x + 4, y + 2);
    textbackground(coulf);
    textcolor(coulc);
    clrscr();
    plein_ecran();
    for (int i = 0; i < 3; ++i) ecrit_a(x, y + i, cap.rangees[i]);
    textbackground(gris_clair);
    textcolor(noir);
    ecrit_a(x - 1, y + 3, cap.legende);
}

// Six rows at column 16: blocks two wide, single-line shadow right and below.
constexpr texte_ecran banniere[6] = {
    "██┐   ██┐ ██████┐ ██████┐ ████████┐ █████┐ ██┐     "_cp,
    "██│   ██│██┌───██┐██┌──██┐└──██┌──┘██┌──██┐██│     "_cp,
    "██│   ██│██│   ██│██████┌┘   ██│   ███████│██│     "_cp,
    "└██┐ ██┌┘██│   ██│██┌──██┐   ██│   ██┌──██│██│     "_cp,
    " └████┌┘ └██████┌┘██│  ██│   ██│   ██│  ██│███████┐"_cp,
    "  └───┘   └─────┘ └─┘  └─┘   └─┘   └─┘  └─┘└──────┘"_cp,
};

}  // namespace

// Only the count is reset; old areas are overwritten by later openings. A forgotten popup must not
// be closed afterwards.
void oublie_fenetres() { fenetres.ouvertes = 0; }

void ouvre_fenetre(int x1, int y1, int x2, int y2, int color) {
    // Counted however deep, so that each closing pairs with its own
    // opening and the outer popups still restore what they covered.
    const int n = fenetres.ouvertes++;
    // The copy must come before clrscr, which wipes these cells. The window then stays on the
    // popup, so the caller writes relative to its corner.
    if (n < fenetres_max) gettext(x1, y1, x2, y2, fenetres.buffer[static_cast<std::size_t>(n)].data());
    if (n < profondeur_max) fenetres.coins[static_cast<std::size_t>(n)] = {x1, y1, x2, y2};
    window(x1, y1, x2, y2);
    textbackground(color);
    clrscr();
}

void ferme_fenetre(int x1, int y1, int x2, int y2, int color) {
    assert(fenetres.ouvertes > 0 && "ferme_fenetre without an open popup");
    window(x1, y1, x2, y2);
    textbackground(color);
    clrscr();
    plein_ecran();
    // With asserts compiled out, a surplus closing stops here, before the count could go negative
    // and index the arrays.
    if (fenetres.ouvertes == 0) return;
    const int n = --fenetres.ouvertes;
    if (n < profondeur_max) {
        [[maybe_unused]] const coins_fenetre& c = fenetres.coins[static_cast<std::size_t>(n)];
        assert(c.x1 == x1 && c.y1 == y1 && c.x2 == x2 && c.y2 == y2 && "ferme_fenetre: not the innermost popup");
    }
    if (n < fenetres_max) puttext(x1, y1, x2, y2, fenetres.buffer[static_cast<std::size_t>(n)].data());
}

// Any type but 1 draws just the frame, in the current window and background, ignoring coul_fond.
void rectangle(int type, int x1, int y1, int x2, int y2, int coul_fond, int coul_car) {
    textcolor(coul_car);
    if (type == 1) {
        window(x1, y1, x2, y2);
        textbackground(coul_fond);
        clrscr();
        plein_ecran();
    }
    ecrit_a(x1, y1, "╒"_cp);
    ecrit_a(x1, y2, "╘"_cp);
    for (int x = x1 + 1; x <= x2 - 1; ++x) {
        ecrit_a(x, y1, "═"_cp);
        ecrit_a(x, y2, "═"_cp);
    }
    ecrit_a(x2, y1, "╕"_cp);
    ecrit_a(x2, y2, "╛"_cp);
    for (int y = y1 + 1; y <= y2 - 1; ++y) {
        ecrit_a(x1, y, "│"_cp);
        ecrit_a(x2, y, "│"_cp);
    }
}

void bouton(int xbout, int ybout, texte_ecran touch, texte_ecran texte) {
    rectangle(1, xbout, ybout, xbout + 4, ybout + 2, magenta, blanc);
    textcolor(blanc);
    textbackground(magenta);
    // Starts on the left border, so a five-character text replaces both sides of the frame on this
    // row.
    ecrit_a(xbout, ybout + 1, touch);
    // Three background bits remain: 15 & 7 = 7, gris_clair.
    textbackground(blanc);  // shows as light grey
    textcolor(noir);
    ecrit_a(xbout - 1, ybout + 3, texte);
}

void bout_curs_hb(int x, int y, int coulf, int coulc) {
    bout_curs({{"╒ ▲ ╕"_cp, "│ · │"_cp, "╘ ▼ ╛"_cp}, "VER +/-"}, x, y, coulf, coulc);
}

void bout_curs_pgup_pgdn(int x, int y, int coulf, int coulc) {
    bout_curs({{"╒══≡╕"_cp, "│↑ ↓│"_cp, "╘≡══╛"_cp}, "++ / --"}, x, y, coulf, coulc);
}

void bout_curs_deb_fin(int x, int y, int coulf, int coulc) {
    bout_curs({{"╒══╤╕"_cp, "│↑ ↓│"_cp, "╘╧══╛"_cp}, "DEB/FIN"}, x, y, coulf, coulc);
}

void bout_curs_enter(int x, int y, int coulf, int coulc) {
    bout_curs({{"╒═══╕"_cp, "│◄─┘│"_cp, "╘═══╛"_cp}, "VALIDE."}, x, y, coulf, coulc);
}

void logo(texte_ecran titre) {
    // Drawn first, two columns right and one row down, so the panel leaves only a cyan shadow
    // showing.
    window(12, 3, 72, 15);
    textbackground(cyan);
    clrscr();
    plein_ecran();
    rectangle(1, 10, 2, 70, 14, noir, bleu_clair);
    textcolor(bleu_clair);
    for (int i = 0; i < 6; ++i) ecrit_a(16, 3 + i, banniere[i]);
    ecrit_a(22, 10, titre);
    textcolor(magenta);
    ecrit_a(18, 12, "Auteur :     l'équipe VORANDE TALVEN"_cp);
    ecrit_a(18, 13, "Maintenance :      voir le fichier README"_cp);
}

// Keeps the low four bits: 17 gives 1.
void bordure(int color) { console.bordure = color & 0x0F; }
