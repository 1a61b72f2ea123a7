// F3 of the main menu: the value distribution as a line graph on the
// graphics screen (count values across, cells holding each value up), or
// why it cannot be drawn.
#include <cstdio>

#include "donnees/donnees.h"
#include "grille/grille.h"
#include "toolkit/ecran/fenetres.h"
#include "toolkit/image/graphique.h"

namespace {

void sans_donnees() {
    textbackground(noir);
    clrscr();
    rectangle(1, 17, 10, 63, 16, bleu, blanc);
    textcolor(blanc);
    textbackground(bleu);
    ecrit_a(21, 12, "Il n'y a aucune donnée dans le tableau"_cp);
    ecrit_a(19, 14, "Appuyez sur une touche pour revenir au menu");
    getch();
}

// Still in text mode, in the colours the menu left.
void erreur_graphique(int errorcode) {
    clrscr();
    textcolor(jaune);
    gotoxy(20, 10);
    cprintf("Erreur graphique : %s", grapherrormsg(errorcode));
    ecrit_a(20, 12, "Frappez une touche pour sortir :");
    getch();
}

void texte_nombre(int x, int y, int n) {
    char texte[8];
    std::snprintf(texte, sizeof texte, "%d", n);
    outtextxy(x, y, texte);
}

}  // namespace

void courbe_graphique() {
    calcule_effectifs();
    if (highval == 0) {
        sans_donnees();
        return;
    }
    int16_t val = 0;
    for (int v = 0; v <= highval; ++v)
        if (effectifs[static_cast<std::size_t>(v)] >= val) val = effectifs[static_cast<std::size_t>(v)];

    int gdriver = 0, gmode = 0;
    annonce_axes(axes_courbe);
    initgraph(&gdriver, &gmode, "");
    const int errorcode = graphresult();
    if (errorcode != 0) {
        erreur_graphique(errorcode);
        return;
    }

    const int marge = axes_courbe.marge;
    const int16_t xfin = static_cast<int16_t>(getmaxx() - marge);
    const int16_t yfin = static_cast<int16_t>(marge);
    const int16_t xorigine = static_cast<int16_t>(marge);
    const int16_t yorigine = static_cast<int16_t>(getmaxy() - marge);
    const int16_t xpas = static_cast<int16_t>((xfin - xorigine) / highval);
    const int16_t ypas = static_cast<int16_t>((yorigine - yfin) / val);
    auto point_x = [&](int v) { return xorigine + v * xpas; };
    auto point_y = [&](int v) { return yorigine - effectifs[static_cast<std::size_t>(v)] * ypas; };

    cleardevice();
    setcolor(gris_clair);
    line(xorigine, yorigine, xfin, yorigine);
    line(xorigine, yorigine + 1, xfin, yorigine + 1);
    line(xorigine, yorigine, xorigine, yfin);
    line(xorigine - 1, yorigine, xorigine - 1, yfin);

    for (int a = 0; a <= highval; ++a) {
        const int x = point_x(a);
        setcolor(gris_clair);
        line(x, yorigine, x, yorigine + axes_courbe.graduation);
        setcolor(bleu_clair);
        texte_nombre(x - 5, yorigine + axes_courbe.ecart_etiquette, a);
    }
    // One tick per count value, at the height of its point, labelled with
    // the number of cells holding it.
    for (int v = 0; v <= highval; ++v) {
        const int y = point_y(v);
        setcolor(gris_clair);
        line(xorigine - axes_courbe.graduation, y, xorigine, y);
        setcolor(bleu_clair);
        texte_nombre(0, y, effectifs[static_cast<std::size_t>(v)]);
    }

    setcolor(rouge_clair);
    for (int j = 1; j <= highval; ++j) line(point_x(j - 1), point_y(j - 1), point_x(j), point_y(j));

    getch();
    closegraph();
    textbackground(noir);
    window(1, 1, largeur_ecran, hauteur_ecran);
    clrscr();
}
