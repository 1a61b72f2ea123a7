#include "toolkit/image/presentation_braille.h"

#include <algorithm>
#include <array>

#include "toolkit/ecran/taille_ecran.h"

namespace {

constexpr int largeur_case_braille = largeur_glyphe;
constexpr int largeur_point = largeur_case_braille / 2;
// The cells' height in pixels stays within these, whatever sizes a
// terminal reports.
constexpr int hauteur_case_min = 10, hauteur_case_max = 32;

int rangee_de_points(int y, int h) { return y / h * 4 + y % h * 4 / h; }

// Whether, on a screen of hauteur rows in cells of h rows, the
// horizontal axis is one dot thick and in one cell row with its ticks, and
// the labels under it a cell row lower (where their character lands, as
// outtextxy places it).
bool convient(const axes_image& a, int hauteur, int h) {
    const int axe = hauteur - 1 - a.marge;
    const int etiquette = axe + a.ecart_etiquette;
    const int milieu = (etiquette + hauteur_glyphe / 2) / hauteur_glyphe * hauteur_glyphe + hauteur_glyphe / 2;
    return rangee_de_points(axe, h) == rangee_de_points(axe + 1, h) && axe / h == (axe + a.graduation) / h &&
           milieu / h == axe / h + 1 && milieu < hauteur;
}

// The shift that puts the vertical axis's two columns, marge - 1 and
// marge, in one dot: none unless they straddle two.
int decalage_pour(const axes_image& a) { return (a.marge - 1) % largeur_point == largeur_point - 1 ? 1 : 0; }

}  // namespace

ecran_braille ecran_pour_cases(int largeur_px, int hauteur_px, const axes_image* axes) {
    int h = 2 * largeur_case_braille;
    if (largeur_px > 0 && hauteur_px > 0)
        h = (2 * largeur_case_braille * hauteur_px + largeur_px) / (2 * largeur_px);  // rounded
    h = std::clamp(h, hauteur_case_min, hauteur_case_max);
    // The tallest screen that fits the cells and suits the axes.
    int hauteur = hauteur_ecran * h;
    if (axes)
        for (int essai = hauteur; essai > (hauteur_ecran - 1) * h; --essai)
            if (convient(*axes, essai, h)) {
                hauteur = essai;
                break;
            }
    const int decalage = axes ? decalage_pour(*axes) : 0;
    return {{largeur_case_braille, h, decalage}, {largeur_ecran * largeur_case_braille - decalage, hauteur}};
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
