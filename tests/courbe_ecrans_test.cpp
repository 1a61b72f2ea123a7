// The sample survey's graph as terminals show it: drawn on the screen
// chosen for a picture area and composed into that area (pictures under
// images/), and in braille on the 80 × 25 cells (a text picture there too).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "image_png.h"
#include "scenario_grille.h"
#include "toolkit/ecran/cp437.h"
#include "toolkit/image/echelle_image.h"
#include "toolkit/image/graphique.h"
#include "toolkit/image/presentation_braille.h"

namespace {

// 0 0 2 / 2 2 5: counts 0 to 5 held by 2, 0, 3, 0, 0, 1 cells.
void exemple() {
    reinitialise_grille();
    xfintab = 6;
    yfintab = 1;
    int16_t c = 1;
    for (int v : {0, 0, 2, 2, 2, 5}) tableau[1][c++] = static_cast<int16_t>(v);
}

// The graph drawn on a screen of largeur × hauteur, as a terminal's
// backend would size it.
void dessine(int largeur, int hauteur) {
    exemple();
    graphique_vu.largeur_demandee = largeur;
    graphique_vu.hauteur_demandee = hauteur;
    reprend({{touche_f3, 120}, {touche_echap}});
}

// The glyph of c, its top-left at (x, y) of the drawing, in the area as
// s × s squares from (ox, oy).
::testing::AssertionResult glyphe_agrandi(const std::vector<uint8_t>& zone, int largeur_zone, int ox, int oy, int s,
                                          int x, int y, char c) {
    const auto& g = glyphe_8x8(static_cast<unsigned char>(c));
    for (int l = 0; l < 8 * s; ++l)
        for (int k = 0; k < 8 * s; ++k) {
            const uint8_t voulu = (g[static_cast<std::size_t>(l / s)] & (0x80 >> (k / s))) ? bleu_clair : 0;
            const int zx = ox + s * x + k, zy = oy + s * y + l;
            const uint8_t vu = zone[static_cast<std::size_t>(zy * largeur_zone + zx)];
            if (vu != voulu)
                return ::testing::AssertionFailure() << "'" << c << "' at (" << x << "," << y << "): area pixel (" << zx
                                                     << "," << zy << ") is " << int(vu);
        }
    return ::testing::AssertionSuccess();
}

class CourbeEcrans : public ::testing::Test {
protected:
    void SetUp() override { reinitialise_grille(); }
};

TEST_F(CourbeEcrans, EachPictureAreaShowsTheFontsGlyphsAtAWholeScaleCentred) {
    const struct {
        int largeur, hauteur, echelle;
    } cas[] = {{480, 325, 1}, {640, 400, 1}, {800, 500, 1}, {1920, 1080, 2}};
    for (const auto& c : cas) {
        const std::string nom = "courbe_" + std::to_string(c.largeur) + "x" + std::to_string(c.hauteur);
        SCOPED_TRACE(nom);
        const ecran_virtuel e = ecran_pour_zone({c.largeur, c.hauteur});
        ASSERT_EQ(e.echelle, c.echelle);
        dessine(e.taille.largeur, e.taille.hauteur);
        ASSERT_EQ(graphique_vu.images, 1);
        ASSERT_EQ(graphique_vu.largeur, e.taille.largeur);
        ASSERT_EQ(graphique_vu.hauteur, e.taille.hauteur);

        std::vector<uint8_t> zone(static_cast<std::size_t>(c.largeur * c.hauteur), 99);
        const position_image position = compose(graphique_vu.vue(), {c.largeur, c.hauteur}, zone.data());
        EXPECT_EQ(position.echelle, c.echelle);
        // Filling the area within one scaled pixel, the margins differing
        // by one pixel at most.
        const int droite = c.largeur - position.x - position.taille.largeur, bas = c.hauteur - position.y - position.taille.hauteur;
        EXPECT_LT(position.x + droite, c.echelle);
        EXPECT_LT(position.y + bas, c.echelle);
        EXPECT_LE(std::abs(position.x - droite), 1);
        EXPECT_LE(std::abs(position.y - bas), 1);
        EXPECT_TRUE(image_comme(nom, zone.data(), c.largeur, c.hauteur));

        // The layout of the drawing, from its own size: the labels 0 to 5
        // under the axis, 3 (the most cells) beside the curve's top.
        const int xpas = (e.taille.largeur - 1 - 40) / 5, yorigine = e.taille.hauteur - 1 - 20;
        const int ypas = (yorigine - 20) / 3;
        for (int a = 0; a <= 5; ++a)
            EXPECT_TRUE(glyphe_agrandi(zone, c.largeur, position.x, position.y, c.echelle, 20 + a * xpas - 5, yorigine + 10,
                                       static_cast<char>('0' + a)));
        EXPECT_TRUE(glyphe_agrandi(zone, c.largeur, position.x, position.y, c.echelle, 0, yorigine - 3 * ypas, '3'));
    }
}

// The cells as text: 25 lines of characters, a blank line, then 25 lines
// of their colours in hexadecimal.
std::string en_texte(const std::vector<case_braille>& cases) {
    std::string t;
    for (int l = 0; l < 25; ++l) {
        for (int c = 0; c < 80; ++c) {
            char o[4];
            t.append(o, static_cast<std::size_t>(cp437::encode_utf8(cases[static_cast<std::size_t>(l * 80 + c)].glyphe, o)));
        }
        t += '\n';
    }
    t += '\n';
    for (int l = 0; l < 25; ++l) {
        for (int c = 0; c < 80; ++c) t += "0123456789abcdef"[cases[static_cast<std::size_t>(l * 80 + c)].couleur & 15];
        t += '\n';
    }
    return t;
}

std::vector<case_braille> braille_pour(int cl, int ch, ecran_braille& e) {
    e = ecran_pour_cases(cl, ch, &axes_courbe);
    dessine(e.taille.largeur, e.taille.hauteur);
    std::vector<case_braille> cases(80 * 25);
    rendu_braille(graphique_vu.vue(), e.grille, 80, 25, cases.data());
    return cases;
}

TEST_F(CourbeEcrans, BrailleOnCellsOfOneToTwo) {
    ecran_braille e{};
    const std::string vu = en_texte(braille_pour(0, 0, e));
    const std::string chemin = std::string(VORANDE_IMAGES_TESTS) + "/courbe_braille_80x25.txt";
    std::ifstream f(chemin, std::ios::binary);
    std::stringstream attendu;
    attendu << f.rdbuf();
    if (attendu.str() != vu) {
        std::filesystem::create_directories(VORANDE_SORTIE_TESTS);
        const std::string sortie = std::string(VORANDE_SORTIE_TESTS) + "/courbe_braille_80x25.txt";
        std::ofstream(sortie, std::ios::binary) << vu;
        ADD_FAILURE() << "the braille cells differ from " << chemin << "; drawn: " << sortie;
    }
}

bool braille(char32_t g) { return g >= 0x2800 && g <= 0x28FF; }
uint8_t points(char32_t g) { return braille(g) ? static_cast<uint8_t>(g - 0x2800) : 0; }

TEST_F(CourbeEcrans, BrailleAxesOneDotThickAndLabelsInCellsOfTheirOwn) {
    struct forme {
        int cl, ch;
    };
    std::vector<forme> cas = {{0, 0}, {6, 13}, {10, 20}, {9, 20}, {12, 20}, {7, 16}};
    // And every height of cell the screen may get: 8-pixel-wide cells are
    // as many pixels high on it as on the terminal.
    for (int ch = 10; ch <= 32; ++ch) cas.push_back({8, ch});
    for (const auto& t : cas) {
        SCOPED_TRACE(std::to_string(t.cl) + "x" + std::to_string(t.ch));
        ecran_braille e{};
        const std::vector<case_braille> cases = braille_pour(t.cl, t.ch, e);
        auto a = [&](int c, int l) { return cases[static_cast<std::size_t>(l * 80 + c)]; };
        const int h = e.grille.hauteur_case;
        const int axe = e.taille.hauteur - 21;
        const int ligne = axe / h, rangee = axe % h * 4 / h;
        const uint8_t rangee_axe = points_braille[rangee][0] | points_braille[rangee][1];
        // The horizontal axis: one row of dots across one line of cells,
        // from the vertical axis's column to its end, in the left dot of
        // column 77.
        for (int c = 3; c <= 76; ++c) EXPECT_EQ(points(a(c, ligne).glyphe) & rangee_axe, rangee_axe) << c;
        EXPECT_EQ(points(a(77, ligne).glyphe) & rangee_axe, points_braille[rangee][0]);
        // The vertical axis: the right dots of column 2, from the top end
        // to the horizontal axis; the ticks in its left dots.
        const uint8_t droite = 0x08 | 0x10 | 0x20 | 0x80;
        for (int l = 20 / h + 1; l < ligne; ++l) EXPECT_EQ(points(a(2, l).glyphe) & droite, droite) << l;
        for (int l = 0; l < 25; ++l) {
            // Left of the axis, and under it: labels and blanks only.
            for (int c : {0, 1}) EXPECT_FALSE(braille(a(c, l).glyphe)) << c << "," << l;
            if (l > ligne) {
                for (int c = 0; c < 80; ++c) EXPECT_FALSE(braille(a(c, l).glyphe)) << c << "," << l;
            }
            // Nothing right of the axis's end but its last tick's column.
            for (int c = 78; c < 80; ++c) EXPECT_EQ(a(c, l).glyphe, U' ') << c << "," << l;
        }
        // The labels: 0 to 5 on the line under the axis, in order; 3, 2,
        // 1, 0 down the left column.
        std::u32string dessous, gauche;
        for (int c = 0; c < 80; ++c)
            if (a(c, ligne + 1).glyphe != U' ') dessous += a(c, ligne + 1).glyphe;
        for (int l = 0; l <= ligne; ++l)
            if (a(0, l).glyphe != U' ') gauche += a(0, l).glyphe;
        EXPECT_EQ(dessous, U"012345");
        EXPECT_EQ(gauche, U"3210");
        // The cells' proportions: the screen drawn on has the shape of the
        // 80 × 25 cells on the terminal (1 : 2 where it tells none).
        const double cellule = t.cl > 0 ? static_cast<double>(t.ch) / t.cl : 2.0;
        const double forme = (80.0 * 8 / e.taille.hauteur) / (80.0 / (25 * cellule));
        EXPECT_NEAR(forme, 1.0, 0.05);
    }
}

}  // namespace
