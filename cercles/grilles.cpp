// The two grids of circles: their layout values, their pictures (drawn
// once a run, then restored from a saved image) and the counts written
// into the circles.
#include <string_view>

#include "cercles/cercles.h"
#include "donnees/donnees.h"
#include "donnees/format_fichier.h"

int16_t valdepcol = 5;
int16_t valdeplig = 2;
int16_t pasdedep = 2;
int16_t fincol = 43;
int16_t finlig = 23;

uint8_t bufcercles25[taille_image_grille];
uint8_t bufcercles50[taille_image_grille];
int16_t constab25 = 1;
int16_t constab50 = 1;

namespace {

// Where each grid of grilles_cercles stands on the screen, in its order.
struct disposition {
    int16_t pas_colonne, pas_ligne, decalage, derniere_colonne, derniere_ligne;
    int origine;
};

constexpr disposition dispositions[nombre_grilles_cercles] = {
    {5, 2, 2, 43, 23, 3},
    {9, 4, 5, 41, 21, 5},
};

// A diameter no grid has takes the first grid's layout.
constexpr int grille_de(int diametre) { return indice_grille(diametre) < 0 ? 0 : indice_grille(diametre); }

// The fixed values of each layout hang together: the last circle is where
// the steps from the first one lead.
constexpr bool coherente(int i) {
    const disposition& d = dispositions[i];
    const grille_cercles& g = grilles_cercles[i];
    return d.derniere_colonne == d.origine + (g.colonnes - 1) * d.pas_colonne &&
           d.derniere_ligne == d.origine + (g.lignes - 1) * d.pas_ligne && g.lignes % 2 == 1;
}
static_assert(coherente(0) && coherente(1));

// A picture: its six kinds of row (top, odd row, even row, below an odd
// row, below an even row, bottom), the order they come in, and the black
// window they are written into.
struct image_grille {
    texte_ecran rangees[6];
    std::string_view ordre;  // letters T U S A C B
    int haut, droite, bas;   // the black window, from column 2
};

constexpr image_grille image25 = {
    {
        "╔════╦════╦════╦════╦════╦════╦════╦════╦════╗  "_cp,
        "║    ║    ║    ║    ║    ║    ║    ║    ║    ║  "_cp,
        "  ║    ║    ║    ║    ║    ║    ║    ║    ║    ║"_cp,
        "╚═╦══╩═╦══╩═╦══╩═╦══╩═╦══╩═╦══╩═╦══╩═╦══╩═╦══╩═╗"_cp,
        "╔═╩══╦═╩══╦═╩══╦═╩══╦═╩══╦═╩══╦═╩══╦═╩══╦═╩══╦═╝"_cp,
        "╚════╩════╩════╩════╩════╩════╩════╩════╩════╝  "_cp,
    },
    "TUASCUASCUASCUASCUASCUB",
    2, 49, 24,
};

constexpr image_grille image50 = {
    {
        "╔════════╦════════╦════════╦════════╦════════╗     "_cp,
        "║        ║        ║        ║        ║        ║     "_cp,
        "     ║        ║        ║        ║        ║        ║"_cp,
        "╚════╦═══╩════╦═══╩════╦═══╩════╦═══╩════╦═══╩════╗"_cp,
        "╔════╩═══╦════╩═══╦════╩═══╦════╩═══╦════╩═══╦════╝"_cp,
        "╚════════╩════════╩════════╩════════╩════════╝     "_cp,
    },
    "TUUUASSSCUUUASSSCUUUB",
    3, 52, 23,
};

constexpr std::string_view sortes_de_rangee = "TUSACB";

void dessine_grille(const image_grille& image, uint8_t* sauvegarde, int16_t& a_dessiner) {
    if (a_dessiner == 1) {
        window(2, 2, 52, 24);
        textbackground(bleu);
        clrscr();
        window(2, image.haut, image.droite, image.bas);
        textcolor(gris_clair);
        textbackground(noir);
        clrscr();
        for (std::size_t i = 0; i < image.ordre.size(); ++i)
            ecrit_a(1, static_cast<int>(i) + 1, image.rangees[sortes_de_rangee.find(image.ordre[i])]);
        window(1, 1, largeur_ecran, hauteur_ecran);
        gettext(1, 1, 52, hauteur_ecran, sauvegarde);
        textbackground(bleu);
        textcolor(blanc);
        a_dessiner = 0;
    }
    puttext(1, 1, 52, hauteur_ecran, sauvegarde);
    aff_donees();
}

}  // namespace

void prend_disposition(int16_t diametre) {
    const int i = grille_de(diametre);
    const disposition& d = dispositions[i];
    varcercle = grilles_cercles[i].diametre;
    xfintab = grilles_cercles[i].colonnes;
    yfintab = grilles_cercles[i].lignes;
    valdepcol = d.pas_colonne;
    valdeplig = d.pas_ligne;
    pasdedep = d.decalage;
    fincol = d.derniere_colonne;
    finlig = d.derniere_ligne;
}

int origine_grille() { return dispositions[grille_de(varcercle)].origine; }

void cercle25() { dessine_grille(image25, bufcercles25, constab25); }
void cercle50() { dessine_grille(image50, bufcercles50, constab50); }

void aff_donees() {
    _setcursortype(2);
    textcolor(blanc);
    textbackground(noir);
    const int origine = origine_grille();
    for (int l = 1; l <= yfintab; ++l)
        for (int c = 1; c <= xfintab; ++c) {
            gotoxy(origine + (c - 1) * valdepcol + (l % 2 == 0 ? pasdedep : 0), origine + (l - 1) * valdeplig);
            cprintf("%d", tableau[l][c]);
        }
    _setcursortype(0);
}
