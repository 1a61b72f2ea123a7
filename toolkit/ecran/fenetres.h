// Widgets: popups that save and restore what they cover, framed boxes,
// key caps, the title panel and the border colour.
#pragma once

#include <array>
#include <cstdint>

#include "toolkit/ecran/console.h"

// Save areas of the open popups, innermost last: one whole screen each, so
// that a popup may open over another (a confirmation over a dialog). The
// depth is counted at any nesting, further than there are areas: a popup
// opened past the last area saves nothing and restores nothing, and every
// popup outside it still gets back exactly what it covered.
inline constexpr int fenetres_max = 4;
inline constexpr int profondeur_max = 16;  // corners kept, and checked, this deep
struct coins_fenetre {
    int x1, y1, x2, y2;
};
struct pile_fenetres {
    std::array<std::array<uint8_t, 2 * largeur_ecran * hauteur_ecran>, fenetres_max> buffer;
    std::array<coins_fenetre, profondeur_max> coins;
    int ouvertes;  // open popups; those from fenetres_max on have no save area,
                   // those from profondeur_max on no corners either
};
extern pile_fenetres fenetres;

// Forgets every open popup: for a screen that is drawn anew from scratch.
void oublie_fenetres();

void ouvre_fenetre(int x1, int y1, int x2, int y2, int color);
// Closes the innermost popup; its corners must be those it was opened with
// (checked in debug builds).
void ferme_fenetre(int x1, int y1, int x2, int y2, int color);
void rectangle(int type, int x1, int y1, int x2, int y2, int coul_fond, int coul_car);
void bouton(int xbout, int ybout, texte_ecran touch, texte_ecran texte);
void bout_curs_hb(int x, int y, int coulf, int coulc);
void bout_curs_pgup_pgdn(int x, int y, int coulf, int coulc);
void bout_curs_deb_fin(int x, int y, int coulf, int coulc);
void bout_curs_enter(int x, int y, int coulf, int coulc);
void logo(texte_ecran titre);
void bordure(int color);
