// F1 of the main menu: the table's dimensions, then every cell typed in
// turn, with the cell editor and its purge confirmation.
#include <cstring>

#include "commun/ecran_saisie.h"
#include "commun/texte_compte.h"
#include "donnees/donnees.h"
#include "grille/grille.h"
#include "toolkit/ecran/fenetres.h"
#include "toolkit/ecran/touches.h"

namespace {

// The diagram: a small grid with its cross-hair, the column and line boxes
// and the magnified current cell.
constexpr texte_ecran schema[15] = {
        "                       ┌─────────────────────┐"_cp,
        "                       │                     │"_cp,
        "    ┌─┬─┬─┬┴┬─┬─┬─┐    │                     │"_cp,
        "    ├─┼─┼─╬═╬─┼─┼─┤    │                     │"_cp,
        "   ─┼─┼─┼─╬═╬─┼─┼─┤    │                     │"_cp,
        "    └─┴─┴─┴─┴─┴─┴─┘    │                     │"_cp,
        "┌──────────────────────┼─────────────────────┤"_cp,
        "│                      │     ║         ║     │"_cp,
        "│                      │═════╬═════════╬═════│"_cp,
        "│                      │     ║         ║     │"_cp,
        "│                      │     ║         ║     │"_cp,
        "│                      │     ║         ║     │"_cp,
        "│                      │═════╬═════════╬═════│"_cp,
        "│                      │     ║         ║     │"_cp,
        "└──────────────────────┴─────────────────────┘"_cp,
};

void ecrit_dimensions() {
    textcolor(blanc);
    textbackground(bleu);
    // Wide enough for any dimension the dialog takes (-99 to 200), so a
    // shorter number leaves no digit of the one it replaces.
    gotoxy(52, 12);
    cprintf("Nombre de colonnes : %-3d", xfintab);
    gotoxy(52, 13);
    cprintf("Nombre de lignes   : %-3d", yfintab);
}

// Must run while xfintab and yfintab still hold the old size, since they bound the loops: 3
// columns and 2 lines clear rows 0 to 2, cells 0 to 3. Index 0 is included because dimension()
// edits cell [0][0], and the clamp to 0 still clears that cell when a dimension is negative.
void efface_table() {
    for (int l = 0; l <= (yfintab > 0 ? yfintab : 0); ++l)
        for (int c = 0; c <= (xfintab > 0 ? xfintab : 0); ++c) tableau[l][c] = 0;
    xfintab = 0;
    yfintab = 0;
}

constexpr texte_place textes_purge[] = {
    {58, 14, "EFFACE LE TABLEAU"},
    {57, 16, "Toutes les données"_cp},
    {57, 17, "vont être écrasées"_cp},
};
constexpr question question_purge = {52, 13, 78, 23, noir, cyan, noir, textes_purge, 19, 59, 67, "│F.1│"_cp, touche_f1};

// The purge confirmation. True when the table was erased.
bool purge() {
    _setcursortype(0);
    if (!demande(question_purge)) return false;
    efface_table();
    _setcursortype(0);
    return true;
}

// Borrows the cell editor by letting it work on tableau[0][0], which lies outside the cells
// saisie_tab() walks. A number above the limit stays in that cell and is offered again: with a
// limit of 100, 150 reopens the field. When saisie() returns false, dimension_choisie is left as
// it was.
bool dimension(int y, int16_t limite, int16_t& dimension_choisie) {
    do {
        gotoxy(56, y);
        if (!saisie(0, 0)) return false;
    } while (tableau[0][0] > limite);
    dimension_choisie = tableau[0][0];
    // Emptied so that the next dimension does not start from this one.
    tableau[0][0] = 0;
    return true;
}

// False when the user left for the main menu.
bool dialogue_dimensions() {
    ouvre_fenetre(20, 11, 60, 24, noir);
    rectangle(1, 20, 11, 60, 24, noir, blanc);
    textcolor(blanc);
    textbackground(noir);
    ecrit_a(28, 12, "CHOIX DU NOMBRE DE COLONNE");
    ecrit_a(30, 13, "ET DE LIGNE DU TABLEAU.");
    ecrit_a(25, 15, "Nombre de colonnes (MAX = 100):");
    ecrit_a(25, 17, "Nombre de lignes   (MAX = 200):");
    bout_curs_enter(41, 19, magenta, blanc);
    bouton(33, 19, "│ESC│"_cp, " MENU. ");
    // Columns are stored before lines are asked, so leaving at the second field keeps the new
    // xfintab. saisie_tab() therefore tests both dimensions before skipping the dialog.
    if (!dimension(15, colonnes_max, xfintab) || !dimension(17, lignes_max, yfintab)) return false;
    ferme_fenetre(20, 11, 60, 24, noir);
    // These lines start at column 52 on rows 12 and 13, partly under the dialog, so they are
    // written after it closes.
    ecrit_dimensions();
    return true;
}

}  // namespace

void affiche_ecran() {
    cadre_saisie(blanc, "VORANDE");
    ecrit_dimensions();
    bouton(56, 20, "│F.1│"_cp, " PURGE ");
    bouton(64, 20, "│ESC│"_cp, " MENU. ");
    bout_curs_enter(72, 20, magenta, blanc);
    rectangle(1, 3, 3, 50, 23, noir, bleu_clair);
    textcolor(blanc);
    textbackground(noir);
    for (int i = 0; i < 15; ++i) ecrit_a(4, 6 + i, schema[i]);
}

// Keys change the local text; the cell itself is written on Enter and on Escape, which also keeps
// what was typed.
bool saisie(int16_t xtab, int16_t ytab) {
    // Taken before anything is printed, because every later rewrite of the field starts from here.
    const int posx = wherex(), posy = wherey();
    int16_t& compte = tableau[ytab][xtab];
    char texte[largeur_compte + 1];
    textcolor(blanc);
    textbackground(noir);
    texte_compte(compte, texte);
    const saisie_notee notee(&compte, texte);
    cprintf("%s", texte);
    for (;;) {
        textcolor(blanc);
        textbackground(noir);
        _setcursortype(2);
        const uint16_t t = static_cast<uint16_t>(bioskey(0));
        const auto c = static_cast<unsigned char>(t & 0xFF);
        int n = static_cast<int>(std::strlen(texte));
        if (t == touche_echap) {
            compte = valeur_texte(texte);
            _setcursortype(0);
            return false;
        }
        if (t == touche_entree) {
            compte = valeur_texte(texte);
            texte_compte(compte, texte);
            gotoxy(posx, posy);
            // Padded to the typed length n: if three typed characters come back as one, two blanks
            // wipe the rest.
            cprintf("%-*s", n, texte);
            _setcursortype(0);
            return true;
        }
        if (t == touche_f1) {
            // The purge has already zeroed the table, so the text is dropped here instead of being
            // stored back.
            if (purge()) return false;
            gotoxy(posx, posy);
            continue;
        }
        if (t == touche_retour_arriere) {
            if (n == 0) continue;
            _setcursortype(0);
            texte[--n] = '\0';
            // With "123", n is now 2 and the blank lands on the 3.
            gotoxy(posx + n, posy);
            cprintf(" ");
        } else if (c != 0 && caractere_accepte(c) && n < saisie_max) {
            _setcursortype(0);
            texte[n] = static_cast<char>(c);
            // Stays inside the buffer as long as saisie_max does not exceed largeur_compte.
            texte[n + 1] = '\0';
        } else {
            continue;
        }
        gotoxy(posx, posy);
        cprintf("%s", texte);
        _setcursortype(2);
    }
}

void saisie_tab() {
    affiche_ecran();
    textcolor(bleu_clair);
    // A table without cells can never be edited or purged: ask again.
    if ((xfintab <= 0 || yfintab <= 0) && !dialogue_dimensions()) return;
    textcolor(bleu_clair);
    textbackground(noir);
    ecrit_a(35, 8, "COLONNE");
    ecrit_a(8, 16, "LIGNE");
    // Goes line by line, and a false from saisie() ends the whole entry, which matters after a
    // purge has set both bounds to 0.
    for (int16_t ligne = 1; ligne <= yfintab; ++ligne)
        for (int16_t colonne = 1; colonne <= xfintab; ++colonne) {
            // Set again for each cell, since saisie() leaves the text white.
            textcolor(bleu_clair);
            textbackground(noir);
            gotoxy(38, 10);
            // Three places wide, so going from column 10 back to 1 leaves no stray 0.
            cprintf("%-3d", colonne);
            gotoxy(14, 7);
            cprintf("%-3d", colonne);
            gotoxy(20, 16);
            cprintf("%-3d", ligne);
            gotoxy(4, 10);
            cprintf("%-3d", ligne);
            gotoxy(37, 16);
            cprintf("%*s", largeur_compte, "");
            // The blanks moved the cursor, and saisie() takes its field position from it.
            gotoxy(37, 16);
            if (!saisie(colonne, ligne)) return;
        }
}
