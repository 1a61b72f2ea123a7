#include "toolkit/image/presentation_braille.h"

#include <algorithm>
#include <array>

#include "toolkit/ecran/taille_ecran.h"

namespace {

// The graph's layout, in pixels from the bottom edge: the horizontal axis
// on the 21st and 20th rows, its ticks 5 rows under it, its labels 10
// rows under it; from the left edge, the vertical axis on columns 19 and
// 20. A shift of 1 puts columns 19 and 20 in one dot (pixels 3 to 6 of
// each 8-pixel cell are its right dots).
constexpr int axe_depuis_bas = 21, longueur_graduation = 5, ecart_etiquette = 10;
constexpr int decalage_axe_vertical = 1;
constexpr int largeur_case_braille = largeur_glyphe;
// The cells' height in pixels stays within these, whatever sizes a
// terminal reports.
constexpr int hauteur_case_min = 10, hauteur_case_max = 32;

int rangee_de_points(int y, int h) { return y / h * 4 + y % h * 4 / h; }

// Whether, on a screen of hauteur rows in cells of h rows, the axis is
// one dot thick and in one cell row with its ticks, and the labels under
// it a cell row lower (where their character lands, as outtextxy places it).
bool convient(int hauteur, int h) {
    const int axe = hauteur - axe_depuis_bas;
    const int etiquette = axe + ecart_etiquette;
    const int milieu = (etiquette + hauteur_glyphe / 2) / hauteur_glyphe * hauteur_glyphe + hauteur_glyphe / 2;
    return rangee_de_points(axe, h) == rangee_de_points(axe + 1, h) && axe / h == (axe + longueur_graduation) / h &&
           milieu / h == axe / h + 1 && milieu < hauteur;
}

}  // namespace

ecran_braille ecran_pour_cases(int largeur_px, int hauteur_px) {
    int h = 2 * largeur_case_braille;
    if (largeur_px > 0 && hauteur_px > 0)
        h = (2 * largeur_case_braille * hauteur_px + largeur_px) / (2 * largeur_px);  // rounded
    h = std::clamp(h, hauteur_case_min, hauteur_case_max);
    // The tallest screen that fits the cells and suits the layout.
    int hauteur = hauteur_ecran * h;
    for (int essai = hauteur; essai > (hauteur_ecran - 1) * h; --essai)
        if (convient(essai, h)) {
            hauteur = essai;
            break;
        }
    return {{largeur_case_braille, h, decalage_axe_vertical},
            {largeur_ecran * largeur_case_braille - decalage_axe_vertical, hauteur}};
}

void rendu_braille(const vue_image& image, const grille_braille& g, int colonnes, int lignes, case_braille* cases) {
    // Lit pixels of each colour, per cell.
    static std::array<std::array<uint16_t, 16>, largeur_ecran * hauteur_ecran> nombres;
    static std::array<uint8_t, largeur_ecran * hauteur_ecran> points;
    const auto n = static_cast<std::size_t>(colonnes * lignes);
    if (colonnes <= 0 || lignes <= 0 || n > points.size() || g.largeur_case <= 0 || g.hauteur_case <= 0) return;
    std::fill_n(nombres.begin(), n, std::array<uint16_t, 16>{});
    std::fill_n(points.begin(), n, 0);
    for (int y = 0; y < image.hauteur; ++y) {
        const int l = y / g.hauteur_case;
        if (l >= lignes) break;
        const int py = y % g.hauteur_case * 4 / g.hauteur_case;
        for (int x = 0; x < image.largeur; ++x) {
            const uint8_t p = image.pixel(x, y) & 0x0F;
            if (p == 0 || image.de_texte(x, y)) continue;
            const int xd = x + g.decalage_x;
            const int c = xd / g.largeur_case;
            if (xd < 0 || c >= colonnes) continue;
            const int px = xd % g.largeur_case * 2 / g.largeur_case;
            const auto i = static_cast<std::size_t>(l * colonnes + c);
            points[i] = static_cast<uint8_t>(points[i] | points_braille[py][px]);
            if (nombres[i][p] < UINT16_MAX) ++nombres[i][p];
        }
    }
    for (std::size_t i = 0; i < n; ++i) {
        int couleur = 0;
        for (int k = 1; k < 16; ++k)
            if (nombres[i][static_cast<std::size_t>(k)] > 0 &&
                (couleur == 0 || nombres[i][static_cast<std::size_t>(k)] >= nombres[i][static_cast<std::size_t>(couleur)]))
                couleur = k;
        // A cell without dots is a blank: one byte instead of three.
        cases[i] = {points[i] ? static_cast<char32_t>(0x2800 + points[i]) : U' ', static_cast<uint8_t>(couleur)};
    }
    if (!image.textes) return;
    const int colonnes_t = colonnes_de_textes(image.largeur), lignes_t = lignes_de_textes(image.hauteur);
    for (int ty = 0; ty < lignes_t; ++ty)
        for (int tx = 0; tx < colonnes_t; ++tx) {
            const caractere_graphique t = image.textes[static_cast<std::size_t>(ty * colonnes_t + tx)];
            if (t.car == 0) continue;
            const int c = (tx * largeur_glyphe + largeur_glyphe / 2 + g.decalage_x) / g.largeur_case;
            const int l = (ty * hauteur_glyphe + hauteur_glyphe / 2) / g.hauteur_case;
            if (c < 0 || l < 0 || c >= colonnes || l >= lignes) continue;
            cases[static_cast<std::size_t>(l * colonnes + c)] = {static_cast<char32_t>(static_cast<unsigned char>(t.car)),
                                                                 t.couleur};
        }
}
