// F1 of the main menu: the grid choice. Switches the diameter with its whole
// layout, purges the table, or starts the data entry on the grid of the
// current diameter.
#include "cercles/cercles.h"
#include "commun/ecran_saisie.h"
#include "donnees/donnees.h"
#include "toolkit/ecran/fenetres.h"
#include "toolkit/ecran/touches.h"

namespace {

constexpr texte_place textes_purge[] = {
    {25, 12, "Effacement de toutes les valeurs"},
    {25, 13, "   contenues dans le tableau."},
};
constexpr question question_purge = {20, 10, 60, 19, bleu, bleu, blanc, textes_purge, 15, 30, 45, "│F.3│"_cp, touche_f3};

// Only the cells of the current grid: with 50 cm, the counts of the 25 cm
// grid outside its 5 × 5 circles stay.
void vidange() {
    if (!demande(question_purge)) return;
    for (int l = 0; l <= yfintab; ++l)
        for (int c = 0; c <= xfintab; ++c) tableau[l][c] = 0;
}

void saisie_grille() {
    affiche_ecran();
    if (varcercle == 25)
        cercle25();
    else
        cercle50();
    _setcursortype(2);
    gotoxy(origine_grille(), origine_grille());
    saisie();
    _setcursortype(0);
}

}  // namespace

void choix_cercle_carre() {
    rectangle(1, 10, 12, 70, 22, gris_clair, bleu);
    bouton(22, 15, "│F.1│"_cp, "SAISIE.");
    bouton(33, 15, "│F.2│"_cp, "CERCLEφ"_cp);
    bouton(44, 15, "│F.3│"_cp, "VIDANGE");
    bouton(55, 15, "│ESC│"_cp, " MENU. ");
    gotoxy(12, 20);
    cprintf("Diamètre des cercles : %d cm."_cp, varcercle);
    for (;;) {
        const uint16_t t = static_cast<uint16_t>(bioskey(0));
        if (t == touche_echap) return;
        if (t == touche_f1) {
            saisie_grille();
            return;
        }
        if (t == touche_f2) {
            prend_disposition(varcercle == 25 ? 50 : 25);
            textbackground(gris_clair);
            textcolor(noir);
            gotoxy(35, 20);
            cprintf("%d", varcercle);
        } else if (t == touche_f3) {
            vidange();
        }
    }
}
