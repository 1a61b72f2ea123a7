// F9 of the main menu: the file menu. Saves and reads go through the
// directory browser (or a name given with F3), inside the progress popup.
#include "commun/transfert.h"
#include "donnees/donnees.h"
#include "donnees/fichier.h"
#include "grille/grille.h"
#include "toolkit/fenetres.h"
#include "toolkit/touches.h"

namespace {

void dessine() {
    _setcursortype(0);
    textbackground(noir);
    textcolor(blanc);
    clrscr();
    rectangle(1, 10, 16, 70, 24, bleu, blanc);
    bouton(18, 19, "│F.1│"_cp, "SAUVER.");
    bouton(28, 19, "│F.2│"_cp, " LIRE. ");
    bouton(38, 19, "│F.3│"_cp, "RENOMER");
    bouton(58, 19, "│ESC│"_cp, " MENU. ");
}

void sauve() {
    transfert("Sauvegarde en cours ... Patientez.", "      Sauvegarde terminée !       "_cp, ecriture_disc);
}

void lit() { transfert("Lecture en cours ...  Patientez.", "      Lecture terminée !!!      "_cp, lecture_disc); }

void renomme() {
    rectangle(1, 20, 4, 60, 6, bleu, blanc);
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

}  // namespace

void traitement_fichier() {
    for (;;) {  // drawn anew when the browser is left with Escape
        dessine();
        for (bool redessine = false; !redessine;) {
            const uint16_t t = static_cast<uint16_t>(bioskey(0));
            if (t == touche_escape) {
                _setcursortype(2);
                return;
            }
            if (t == touche_f1) {
                if (nomfichier[0] == '\0' && !lit_repert())
                    redessine = true;
                else
                    sauve();
            } else if (t == touche_f2) {
                if (!lit_repert())
                    redessine = true;
                else
                    lit();
            } else if (t == touche_f3) {
                renomme();
            }
        }
    }
}
