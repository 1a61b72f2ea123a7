#include "commun/menu_fichier.h"

#include <cstring>

#include "commun/transfert.h"
#include "donnees/donnees.h"
#include "toolkit/ecran/fenetres.h"
#include "toolkit/ecran/touches.h"

namespace {

void dessine_fichier(const menu_fichier& m) {
    _setcursortype(0);
    textbackground(noir);
    textcolor(blanc);
    clrscr();
    rectangle(1, 10, 16, 70, 24, bleu, blanc);
    bouton(18, 19, "│F.1│"_cp, m.sauver);
    bouton(28, 19, "│F.2│"_cp, m.lire);
    bouton(38, 19, "│F.3│"_cp, m.nom);
    for (const cap_menu& c : m.autres_caps) bouton(c.colonne, 19, c.touche, c.legende);
    bouton(58, 19, "│ESC│"_cp, " MENU. ");
}

}  // namespace

void demande_nom() {
    rectangle(1, 20, 4, 60, 6, bleu, blanc);
    // A longer name typed at an earlier prompt ran past the box: its end
    // goes too, so that the new name shows alone on the menu's black.
    window(61, 5, largeur_ecran, 5);
    textbackground(noir);
    clrscr();
    window(1, 1, largeur_ecran, hauteur_ecran);
    _setcursortype(2);
    textcolor(blanc);
    textbackground(bleu);
    ecrit_a(22, 5, "Nom du fichier :");
    // The name may run past the box, up to the screen's right edge: a
    // long file name matters more than the box's frame.
    gotoxy(39, 5);
    scanf_mot(nomfichier, taille_nomfichier);
    _setcursortype(0);
}

void boucle_fichier(const menu_fichier& m) {
    dessine_fichier(m);
    for (;;) {
        const uint16_t t = static_cast<uint16_t>(bioskey(0));
        if (t == touche_echap) {
            _setcursortype(2);
            return;
        }
        if (t == touche_f1) {
            if (m.nom_pour_sauver())
                transfert("Sauvegarde en cours ... Patientez.", "      Sauvegarde terminée !       "_cp, ecriture_disc);
            else
                dessine_fichier(m);
        } else if (t == touche_f2) {
            char ancien_nom[taille_nomfichier];
            std::memcpy(ancien_nom, nomfichier, sizeof ancien_nom);
            if (m.nom_pour_lire()) {
                const resultat_fichier r =
                    transfert("Lecture en cours ...  Patientez.", "      Lecture terminée !!!      "_cp, m.lecture);
                // A file that is there but was refused (another edition's,
                // one being saved) must not be the one the next F1 writes
                // over without a question. A name of no file is taken,
                // for a new file.
                if (r.code != fichier_ok && r.code != fichier_introuvable && r.code != fichier_nom_vide)
                    std::memcpy(nomfichier, ancien_nom, sizeof ancien_nom);
            } else {
                dessine_fichier(m);
            }
        } else if (t == touche_f3) {
            demande_nom();
        }
    }
}
