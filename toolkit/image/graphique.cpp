#include "toolkit/image/graphique.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "toolkit/ecran/console.h"
#include "toolkit/ecran/cp437.h"

etat_graphique graphique;

namespace {

constexpr uint8_t couleur_depart = 15;  // white, until setcolor

void allume(int x, int y, bool texte = false) {
    if (x < 0 || y < 0 || x >= graphique.largeur || y >= graphique.hauteur) return;
    const auto i = static_cast<std::size_t>(y * graphique.largeur + x);
    graphique.pixels[i] = graphique.couleur;
    const auto bit = static_cast<uint8_t>(0x80 >> (i % 8));
    graphique.par_texte[i / 8] = static_cast<uint8_t>(texte ? graphique.par_texte[i / 8] | bit
                                                            : graphique.par_texte[i / 8] & ~bit);
}

// Coordinates are 16-bit numbers, as the graph computes them; larger ones
// are brought into that range, so no arithmetic on them can overflow.
int borne(int v) { return v < -32768 ? -32768 : v > 32767 ? 32767 : v; }

struct message_graphique {
    int code;
    texte_ecran texte;
};

// At most 42 characters: the error screen writes them after
// "Erreur graphique : " from column 20.
constexpr message_graphique messages[] = {
    {graphique_ok, "aucune erreur"},
    {graphique_non_demarre, "graphisme non démarré"_cp},
    // Nothing shows where braille would: the Linux console without a
    // font that has it.
    {graphique_sans_affichage, "réglez une police à braille (setfont)"_cp},
    {graphique_sans_memoire, "mémoire insuffisante pour l'image"_cp},
};

constexpr texte_ecran message_inconnu = "erreur graphique inconnue";

// Blanks the part in use only: a small screen touches no more memory
// than it needs.
void efface_partie_utilisee() {
    const auto n = static_cast<std::size_t>(graphique.largeur) * static_cast<std::size_t>(graphique.hauteur);
    std::fill_n(graphique.pixels.begin(), n, 0);
    std::fill_n(graphique.par_texte.begin(), (n + 7) / 8, 0);
    std::fill_n(graphique.textes.begin(),
                static_cast<std::size_t>(colonnes_de_textes(graphique.largeur) * lignes_de_textes(graphique.hauteur)),
                caractere_graphique{});
}

}  // namespace

void dimensionne_graphique(int largeur, int hauteur) {
    largeur = std::clamp(largeur, largeur_graphique_min, largeur_graphique_max);
    hauteur = std::clamp(hauteur, hauteur_graphique_min, hauteur_graphique_max);
    if (largeur == graphique.largeur && hauteur == graphique.hauteur) return;
    // What the old size left is blanked: the new rows do not start where
    // the old ones did.
    efface_partie_utilisee();
    graphique.largeur = largeur;
    graphique.hauteur = hauteur;
    ++graphique.generation;
}

void reinitialise_graphique() {
    efface_partie_utilisee();
    graphique.largeur = largeur_graphique;
    graphique.hauteur = hauteur_graphique;
    efface_partie_utilisee();
    graphique.couleur = couleur_depart;
    graphique.actif = false;
    graphique.resultat = graphique_ok;
    graphique.avec_axes = false;
    ++graphique.generation;
}

void annonce_axes(const axes_image& axes) {
    graphique.axes = axes;
    graphique.avec_axes = true;
}

void initgraph(int* pilote, int* mode, const char* /* chemin: no driver files here */) {
    sortie_console* s = sortie_installee();
    // The backend sizes the screen for the terminal as it starts.
    if (!graphique.actif) dimensionne_graphique(largeur_graphique, hauteur_graphique);
    const int r = graphique.actif ? graphique_ok : s ? s->demarre_graphique() : graphique_sans_affichage;
    graphique.resultat = r;
    if (r != graphique_ok) {
        if (pilote) *pilote = r;
        return;
    }
    graphique.actif = true;
    graphique.couleur = couleur_depart;
    cleardevice();
    if (pilote && *pilote <= 0) *pilote = 1;
    if (mode) *mode = 0;
}

int graphresult() {
    const int r = graphique.resultat;
    graphique.resultat = graphique_ok;
    return r;
}

const char* grapherrormsg(int code) {
    for (const message_graphique& m : messages)
        if (m.code == code) return m.texte.c_str();
    return message_inconnu.c_str();
}

int getmaxx() { return graphique.largeur - 1; }
int getmaxy() { return graphique.hauteur - 1; }

void cleardevice() {
    efface_partie_utilisee();
    ++graphique.generation;
}

void setcolor(int couleur) { graphique.couleur = static_cast<uint8_t>(couleur & 0x0F); }

// Bresenham over the whole line, pixels outside left out: the pixels that
// show are those of the unclipped line.
void line(int x1, int y1, int x2, int y2) {
    x1 = borne(x1);
    y1 = borne(y1);
    x2 = borne(x2);
    y2 = borne(y2);
    const int dx = std::abs(x2 - x1), dy = -std::abs(y2 - y1);
    const int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
    int erreur = dx + dy;
    int x = x1, y = y1;
    for (;;) {
        allume(x, y);
        if (x == x2 && y == y2) break;
        const int e2 = 2 * erreur;
        if (e2 >= dy) {
            erreur += dy;
            x += sx;
        }
        if (e2 <= dx) {
            erreur += dx;
            y += sy;
        }
    }
    ++graphique.generation;
}

void outtextxy(int x, int y, const char* texte) {
    if (!texte) return;
    x = borne(x);
    y = borne(y);
    const int colonnes = colonnes_de_textes(graphique.largeur), lignes = lignes_de_textes(graphique.hauteur);
    for (int i = 0; texte[i] && x + i * largeur_glyphe < graphique.largeur; ++i) {
        const auto c = static_cast<unsigned char>(texte[i]);
        const int gx = x + i * largeur_glyphe;
        const std::array<uint8_t, 8>& g = glyphe_8x8(c);
        for (int ligne = 0; ligne < hauteur_glyphe; ++ligne)
            for (int colonne = 0; colonne < largeur_glyphe; ++colonne)
                if (g[static_cast<std::size_t>(ligne)] & (0x80 >> colonne)) allume(gx + colonne, y + ligne, true);
        // The nearest place of the character grid.
        const int tx = (gx + largeur_glyphe / 2) / largeur_glyphe - (gx + largeur_glyphe / 2 < 0 ? 1 : 0);
        const int ty = (y + hauteur_glyphe / 2) / hauteur_glyphe - (y + hauteur_glyphe / 2 < 0 ? 1 : 0);
        if (c > 0x20 && c < 0x7F && tx >= 0 && ty >= 0 && tx < colonnes && ty < lignes)
            graphique.textes[static_cast<std::size_t>(ty * colonnes + tx)] = {static_cast<char>(c), graphique.couleur};
    }
    ++graphique.generation;
}

void closegraph() {
    graphique.avec_axes = false;
    if (!graphique.actif) return;
    graphique.actif = false;
    if (sortie_console* s = sortie_installee()) s->arrete_graphique();
}

namespace {
const bool graphique_pret = (reinitialise_graphique(), true);
}  // namespace
