// The directory browser: the entries of the current directory, for
// looking only, and a name field typed under the eight-plus-three rule.
#include <array>
#include <cstring>
#include <span>

#include "commun/texte_compte.h"
#include "donnees/donnees.h"
#include "grille/grille.h"
#include "toolkit/ecran/fenetres.h"
#include "donnees/repertoire.h"
#include "toolkit/ecran/touches.h"

namespace {

constexpr int rangees = 12;
constexpr int longueur_nom = 12;  // 8 characters, the dot, 3 characters
constexpr int avant_point = 8;

// Entries from 1; index 0 is not used. Larger than a DOS directory ever
// was, so that a Linux directory lists whole.
constexpr int entrees_max = 4096;
std::array<mastructure, entrees_max + 1> fichier;

void ecrit_liste(int compt, int decalage) {
    textcolor(blanc);
    textbackground(noir);
    const int tampaff = compt < rangees ? compt : rangees;
    for (int r = 1; r <= tampaff; ++r) {
        const mastructure& e = fichier[static_cast<std::size_t>(decalage + r)];
        gotoxy(46, 6 + r);
        cprintf("%c %s             ", e.type, e.nom);
    }
}

void dessine(int compt) {
    ouvre_fenetre(1, 1, largeur_ecran, hauteur_ecran, noir);
    textbackground(noir);
    textcolor(blanc);
    clrscr();
    rectangle(1, 41, 2, 79, 24, bleu, blanc);
    rectangle(1, 43, 3, 77, 5, magenta, blanc);
    textcolor(blanc);
    textbackground(magenta);
    ecrit_a(45, 4, "FICHIERS DU REPERTOIRE COURANT");
    bout_curs_hb(17, 20, magenta, blanc);
    bouton(8, 20, "│ESC│"_cp, " MENU. ");
    bout_curs_enter(26, 20, magenta, blanc);
    rectangle(1, 43, 6, 77, 19, noir, cyan);
    rectangle(1, 5, 10, 38, 12, bleu, blanc);
    ecrit_a(7, 11, "Nom du fichier :");
    ecrit_liste(compt, 0);
}

// The name editor. True when something was appended.
bool ajoute(char (&nom)[15], unsigned char c) {
    int n = static_cast<int>(std::strlen(nom));
    if (est_ponctuation(c)) {
        // Every punctuation key is the dot; once it stands, there is no
        // second one.
        if (n > avant_point) return false;
        while (n < avant_point) nom[n++] = ' ';
        nom[n++] = '.';
    } else {
        // A control character would move the cursor out of the field when
        // written, and has no place in a file name.
        if (c < 0x20 || n >= longueur_nom) return false;
        if (n == avant_point) nom[n++] = '.';
        nom[n++] = static_cast<char>(c);
    }
    nom[n] = '\0';
    return true;
}

}  // namespace

bool lit_repert() {
    const int compt = lit_repertoire(".", std::span(fichier).subspan(1));
    int decalage = 0;
    char nom[15] = "";
    _setcursortype(0);
    dessine(compt);
    for (;;) {
        const uint16_t t = static_cast<uint16_t>(bioskey(0));
        const auto c = static_cast<unsigned char>(t & 0xFF);
        if (t == touche_entree || t == touche_echap) {
            if (t == touche_entree) std::strcpy(nomfichier, nom);
            ferme_fenetre(1, 1, largeur_ecran, hauteur_ecran, noir);
            return t == touche_entree;
        }
        if (t == touche_haut) {
            if (decalage > 0) --decalage;
        } else if (t == touche_bas) {
            if (compt > rangees && decalage < compt - rangees) ++decalage;
        } else if (t == touche_retour_arriere) {
            const std::size_t n = std::strlen(nom);
            if (n > 0) {
                nom[n - 1] = '\0';
                gotoxy(24, 11);
                printf_ecran("             ");
                gotoxy(24, 11);
                printf_ecran("%s", nom);
            }
        } else if (c != 0 && ajoute(nom, c)) {
            gotoxy(24, 11);
            printf_ecran("%s", nom);
        }
        ecrit_liste(compt, decalage);
    }
}
