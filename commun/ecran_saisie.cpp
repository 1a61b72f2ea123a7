/*
 * Paints the fixed frame of the entry screens, and runs a modal yes-or-no popup that opens, draws,
 * waits for one of two keys, then closes.
 */
#include "commun/ecran_saisie.h"

#include "toolkit/ecran/fenetres.h"
#include "toolkit/ecran/touches.h"

void cadre_saisie(int couleur_nom, texte_ecran nom) {
    rectangle(1, 1, 1, largeur_ecran, hauteur_ecran, bleu, blanc);
    textcolor(couleur_nom);
    ecrit_a(61, 3, nom);
    ecrit_a(61, 4, " TALVEN.");
    textcolor(gris_clair);
    ecrit_a(55, 6, "Saisie des données dans"_cp);
    ecrit_a(55, 7, "la grille des cercles.");
}

bool demande(const question& q) {
    ouvre_fenetre(q.x1, q.y1, q.x2, q.y2, q.fond_ouverture);
    rectangle(1, q.x1, q.y1, q.x2, q.y2, q.fond, q.encre);
    textcolor(q.encre);
    textbackground(q.fond);
    // Positions count from the screen's corner, not the popup's: the purge question's text at
    // (25,12) lies inside its box (20,10)–(60,19).
    for (const texte_place& t : q.textes) ecrit_a(t.x, t.y, t.texte);
    bouton(q.x_oui, q.y_caps, q.cap_oui, "  OUI  ");
    bouton(q.x_non, q.y_caps, "│ESC│"_cp, "  NON  ");
    for (;;) {
        const uint16_t t = static_cast<uint16_t>(bioskey(0));
        // Other keys loop back without redrawing.
        if (t == q.touche_oui || t == touche_echap) {
            ferme_fenetre(q.x1, q.y1, q.x2, q.y2, noir);
            return t == q.touche_oui;
        }
    }
}
