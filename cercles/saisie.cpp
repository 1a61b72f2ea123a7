// The data entry on the grid of circles: one editor for the whole grid.
// It keeps the text of the circle under the cursor, stores it into the
// table whenever the cursor leaves the circle, and walks the staggered rows
// with Enter and the cursor keys.
#include <cstring>

#include "cercles/cercles.h"
#include "commun/ecran_saisie.h"
#include "commun/texte_compte.h"
#include "donnees/donnees.h"
#include "toolkit/ecran/fenetres.h"
#include "toolkit/ecran/touches.h"

namespace {

// The circle under the cursor and the text typed into it.
struct curseur_grille {
    int16_t xtab, ytab;  // column and line in tableau
    int posx, posy;      // screen position of the circle's text
    int xgarde, ygarde;  // the first circle
    char texte[largeur_compte + 1];
};

bool ligne_paire(const curseur_grille& g) { return g.ytab % 2 == 0; }
int premiere_position(const curseur_grille& g) { return g.xgarde + (ligne_paire(g) ? pasdedep : 0); }
int derniere_position(const curseur_grille& g) { return fincol + (ligne_paire(g) ? pasdedep : 0); }

void range(const curseur_grille& g) { tableau[g.ytab][g.xtab] = valeur_texte(g.texte); }

void charge(curseur_grille& g) {
    texte_compte(tableau[g.ytab][g.xtab], g.texte);
    gotoxy(g.posx, g.posy);
    cprintf("%s", g.texte);
}

void montre_statut(int x, int valeur) {
    textbackground(bleu);
    gotoxy(x, 25);
    cprintf("%d ", valeur);
    textbackground(noir);
}
void montre_ligne(const curseur_grille& g) { montre_statut(10, g.ytab); }
void montre_colonne(const curseur_grille& g) { montre_statut(25, g.xtab); }

void premier_cercle(curseur_grille& g) {
    g.posx = g.xgarde;
    g.posy = g.ygarde;
    g.xtab = 1;
    g.ytab = 1;
}

// Enter: the circle shows the count it now holds, alone (007 shows as 7,
// 0 as nothing), then the next circle in reading order.
void suivant(curseur_grille& g) {
    const int avant = static_cast<int>(std::strlen(g.texte));
    texte_compte(tableau[g.ytab][g.xtab], g.texte);
    gotoxy(g.posx, g.posy);
    cprintf("%-*s", avant, g.texte);
    const bool impaire = !ligne_paire(g);
    ++g.xtab;
    g.posx += valdepcol;
    if (g.posx >= derniere_position(g) + 1) {
        g.xtab = 1;
        g.posy += valdeplig;
        ++g.ytab;
        g.posx = g.xgarde + (impaire ? pasdedep : 0);
        if (g.posy >= finlig + 1) premier_cercle(g);
    }
}

void droite(curseur_grille& g) {
    g.xtab = g.xtab + 1 >= xfintab ? xfintab : static_cast<int16_t>(g.xtab + 1);
    g.posx += valdepcol;
    if (g.posx >= derniere_position(g)) {
        g.posx = derniere_position(g);
        g.xtab = xfintab;
    }
}

void gauche(curseur_grille& g) {
    g.xtab = g.xtab - 1 <= 1 ? int16_t{1} : static_cast<int16_t>(g.xtab - 1);
    g.posx -= valdepcol;
    if (g.posx <= premiere_position(g)) {
        g.posx = premiere_position(g);
        g.xtab = 1;
    }
}

// Up and Down keep the column number: the circle of that number in the
// next row lies half a box to the side.
void decale_pour_la_ligne(curseur_grille& g) { g.posx += ligne_paire(g) ? pasdedep : -pasdedep; }

void bas(curseur_grille& g) {
    g.ytab = g.ytab + 1 >= yfintab ? yfintab : static_cast<int16_t>(g.ytab + 1);
    if (g.posy < finlig) {
        g.posy += valdeplig;
        decale_pour_la_ligne(g);
    } else {
        g.posy = finlig;
        g.ytab = yfintab;
    }
}

void haut(curseur_grille& g) {
    g.ytab = g.ytab - 1 <= 1 ? int16_t{1} : static_cast<int16_t>(g.ytab - 1);
    if (g.posy > g.ygarde) {
        g.posy -= valdeplig;
        decale_pour_la_ligne(g);
    }
}

void dernier_cercle(curseur_grille& g) {
    g.posx = fincol;
    g.posy = finlig;
    g.xtab = xfintab;
    g.ytab = yfintab;
}

void efface_dernier(curseur_grille& g) {
    _setcursortype(0);
    const std::size_t n = std::strlen(g.texte);
    if (n > 0) g.texte[n - 1] = '\0';
    gotoxy(g.posx + static_cast<int>(std::strlen(g.texte)), g.posy);
    cprintf(" ");
    gotoxy(g.posx, g.posy);
    cprintf("%s", g.texte);
    _setcursortype(2);
}

void ajoute(curseur_grille& g, unsigned char c) {
    const std::size_t n = std::strlen(g.texte);
    if (!caractere_accepte(c) || n >= saisie_max) return;
    g.texte[n] = static_cast<char>(c);
    g.texte[n + 1] = '\0';
    _setcursortype(0);
    gotoxy(g.posx, g.posy);
    cprintf("%s", g.texte);
    _setcursortype(2);
}

// The moves that store the circle's text first, with what the status line
// shows after them. Home and End store it too, so no typed count is lost.
struct deplacement {
    uint16_t code;
    void (*bouge)(curseur_grille&);
    bool ligne, colonne;
};

constexpr deplacement deplacements[] = {
    {touche_entree, suivant, true, true},   {touche_droite, droite, false, true},
    {touche_gauche, gauche, false, true},   {touche_bas, bas, true, false},
    {touche_haut, haut, true, false},       {touche_debut, premier_cercle, true, true},
    {touche_fin, dernier_cercle, true, true},
};

constexpr texte_place textes_ecran[] = {
    {54, 15, "Déplacement grille  :"_cp},
    {54, 18, "Déplacement tableau :"_cp},
};
constexpr texte_place textes_blancs[] = {
    {56, 16, "   [CURSEUR]"},
    {56, 19, "[CTRL][CURSEUR]"},
    {2, 25, "Ligne :  1"},
    {15, 25, "Colonne :  1"},
};

}  // namespace

void affiche_ecran() {
    textmode(3);
    cadre_saisie(rouge_clair, "vorande");
    bordure(bleu);
    for (const texte_place& t : textes_ecran) ecrit_a(t.x, t.y, t.texte);
    textcolor(blanc);
    for (const texte_place& t : textes_blancs) ecrit_a(t.x, t.y, t.texte);
    bouton(56, 21, "│ESC│"_cp, " MENU.");
    bouton(64, 21, "│F10│"_cp, " AIDE.");
    bouton(72, 21, "S-F10", "SORTIE");
}

void saisie() {
    curseur_grille g{};
    g.xtab = 1;
    g.ytab = 1;
    g.posx = g.xgarde = wherex();
    g.posy = g.ygarde = wherey();
    _setcursortype(2);
    textcolor(blanc);
    textbackground(noir);
    charge(g);
    saisie_notee notee(&tableau[g.ytab][g.xtab], g.texte);
    for (;;) {
        textcolor(blanc);
        textbackground(noir);
        note_saisie(&tableau[g.ytab][g.xtab], g.texte);  // the circle under the cursor
        const uint16_t t = static_cast<uint16_t>(bioskey(0));
        if (t == touche_echap) {
            range(g);
            g.texte[0] = '\0';
            return;
        }
        if (t == touche_maj_f10) sortie_programme();
        if (t == touche_retour_arriere) {
            efface_dernier(g);
            continue;
        }
        bool deplace = false;
        for (const deplacement& d : deplacements)
            if (d.code == t) {
                range(g);
                d.bouge(g);
                if (d.ligne) montre_ligne(g);
                if (d.colonne) montre_colonne(g);
                charge(g);
                deplace = true;
                break;
            }
        if (deplace || t == touche_f10) continue;
        if ((t & 0xFF) != 0) ajoute(g, static_cast<unsigned char>(t & 0xFF));
    }
}
