// F3: the distribution graph, its no-data popup and its error screen,
// driven headless from the main menu.
#include <set>

#include "image_png.h"
#include "outils_ecran.h"
#include "scenario_grille.h"
#include "toolkit/image/graphique.h"

namespace {

constexpr int axe_y = 459;  // yorigine on 640 × 480

// A table of one line, set directly (the data entry has tests of its own).
void table_ligne(std::initializer_list<int> comptes) {
    xfintab = static_cast<int16_t>(comptes.size());
    yfintab = 1;
    int16_t c = 1;
    for (int v : comptes) tableau[1][c++] = static_cast<int16_t>(v);
}

// The graph opened from the menu, then a key: the data as it is.
issue_scenario graphe(uint16_t cle = touche_echap) { return reprend({{touche_f3, 120}, {cle}}); }

// The 8×8 block at (x, y) holds exactly the glyph of c in the colour.
::testing::AssertionResult glyphe_a(int x, int y, char c, uint8_t couleur) {
    const auto& g = glyphe_8x8(static_cast<unsigned char>(c));
    for (int l = 0; l < 8; ++l)
        for (int k = 0; k < 8; ++k) {
            const uint8_t voulu = (g[static_cast<std::size_t>(l)] & (0x80 >> k)) ? couleur : 0;
            if (pixel_vu(x + k, y + l) != voulu)
                return ::testing::AssertionFailure() << "'" << c << "' at (" << x << "," << y << "): pixel (" << x + k
                                                     << "," << y + l << ") is " << int(pixel_vu(x + k, y + l));
        }
    return ::testing::AssertionSuccess();
}

// Heights at which the vertical axis has a tick (x 15–18, left of the axis).
std::set<int> graduations_verticales() {
    std::set<int> y;
    for (int i = 0; i < hauteur_graphique; ++i)
        if (pixel_vu(15, i) == gris_clair && pixel_vu(18, i) == gris_clair) y.insert(i);
    return y;
}

struct bornes {
    int x0 = largeur_graphique, y0 = hauteur_graphique, x1 = -1, y1 = -1;
};

bornes pixels_de(uint8_t couleur, int xmin = 0, int xmax = largeur_graphique - 1) {
    bornes b;
    for (int y = 0; y < hauteur_graphique; ++y)
        for (int x = xmin; x <= xmax; ++x)
            if (pixel_vu(x, y) == couleur) {
                b.x0 = std::min(b.x0, x);
                b.x1 = std::max(b.x1, x);
                b.y0 = std::min(b.y0, y);
                b.y1 = std::max(b.y1, y);
            }
    return b;
}

class CourbeGraphique : public ::testing::Test {
protected:
    void SetUp() override { reinitialise_grille(); }
};

// The sample survey: highval 5, effectifs 2, 0, 3, 0, 0, 1 (a table of
// 3 × 2 typed in: 0 0 2 / 2 2 5).
TEST_F(CourbeGraphique, ASampleSurveyTypedInThenDrawnAndAKeyGivesTheMenuBack) {
    const issue_scenario issue =
        lance(script({touches({touche_f1}), tape("3"), entree(), tape("2"), entree(), entree(), entree(), tape("2"),
                      entree(), tape("2"), entree(), tape("2"), entree(), tape("5"), entree(),
                      {{touche_f3, 120}}, touches({touche_echap})}));
    EXPECT_FALSE(issue.termine);
    ASSERT_EQ(graphique_vu.demarrages, 1);
    EXPECT_EQ(graphique_vu.images, 1);  // drawn once, shown while the key is awaited
    EXPECT_EQ(graphique_vu.arrets, 1);
    EXPECT_FALSE(graphique.actif);
    EXPECT_TRUE(image_comme("courbe_exemple", graphique_vu.pixels.data(), largeur_graphique, hauteur_graphique));

    // The six points of the curve, light red, joined in order.
    const int points[6][2] = {{20, 167}, {139, 459}, {258, 21}, {377, 459}, {496, 459}, {615, 313}};
    for (const auto& p : points) EXPECT_EQ(pixel_vu(p[0], p[1]), rouge_clair) << p[0] << "," << p[1];
    const bornes courbe = pixels_de(rouge_clair);
    EXPECT_EQ(courbe.x0, 20);
    EXPECT_EQ(courbe.x1, 615);
    EXPECT_EQ(courbe.y0, 21);
    EXPECT_EQ(courbe.y1, 459);
    for (int x = 377; x <= 496; ++x) EXPECT_EQ(pixel_vu(x, 459), rouge_clair) << x;

    // Axes two pixels thick, light grey, under the curve.
    for (int x = 20; x <= 619; ++x) {
        EXPECT_TRUE(pixel_vu(x, 459) == gris_clair || pixel_vu(x, 459) == rouge_clair) << x;
        EXPECT_EQ(pixel_vu(x, 460), gris_clair) << x;
    }
    for (int x = 621; x < largeur_graphique; ++x) EXPECT_EQ(pixel_vu(x, 459), 0) << x;
    for (int y = 20; y <= 459; ++y) {
        EXPECT_EQ(pixel_vu(19, y), gris_clair) << y;
        EXPECT_TRUE(pixel_vu(20, y) == gris_clair || pixel_vu(20, y) == rouge_clair) << y;
    }
    EXPECT_EQ(pixel_vu(19, 19), 0);
    EXPECT_EQ(pixel_vu(20, 19), 0);

    // Horizontal ticks five pixels below the axis, labels 0–5 on y = 469.
    const int x_labels[6] = {15, 134, 253, 372, 491, 610};
    for (int a = 0; a <= 5; ++a) {
        const int x = 20 + a * 119;
        for (int y = 461; y <= 464; ++y) EXPECT_EQ(pixel_vu(x, y), gris_clair) << x << "," << y;
        EXPECT_EQ(pixel_vu(x, 465), 0) << x;
        EXPECT_EQ(pixel_vu(x + 1, 462), 0) << x;
        EXPECT_TRUE(glyphe_a(x_labels[a], 469, static_cast<char>('0' + a), bleu_clair));
    }
    // Vertical: one tick per value at its point's height, labelled with its count.
    EXPECT_EQ(graduations_verticales(), (std::set<int>{21, 167, 313, 459}));
    EXPECT_TRUE(glyphe_a(0, 167, '2', bleu_clair));
    EXPECT_TRUE(glyphe_a(0, 21, '3', bleu_clair));
    EXPECT_TRUE(glyphe_a(0, 313, '1', bleu_clair));
    EXPECT_TRUE(glyphe_a(0, 459, '0', bleu_clair));
    EXPECT_EQ(pixel_vu(14, 167), 0);

    // The labels as characters, for presentations that write them as text.
    const caractere_graphique trois = graphique_vu.textes[static_cast<std::size_t>(3 * colonnes_textes + 0)];
    EXPECT_EQ(trois, (caractere_graphique{'3', bleu_clair}));
    const caractere_graphique cinq = graphique_vu.textes[static_cast<std::size_t>(59 * colonnes_textes + 76)];
    EXPECT_EQ(cinq, (caractere_graphique{'5', bleu_clair}));

    verifie_menu_complet();
}

// Slots above highval keep what an earlier tally left there: neither val
// nor the vertical axis may read them.
TEST_F(CourbeGraphique, SlotsAboveHighvalAreNotRead) {
    table_ligne({0, 0, 2, 2, 2, 5});
    for (int v = 6; v < 12; ++v) effectifs[static_cast<std::size_t>(v)] = 9;
    graphe();
    EXPECT_TRUE(image_comme("courbe_exemple", graphique_vu.pixels.data(), largeur_graphique, hauteur_graphique,
                            "courbe_exemple_effectifs_anciens"));
    EXPECT_EQ(graduations_verticales(), (std::set<int>{21, 167, 313, 459}));
}

TEST_F(CourbeGraphique, EveryCountEqualRunsAlongTheAxisThenRisesToTheTop) {
    table_ligne({3, 3, 3, 3});  // val 4, xpas 199, ypas 109
    graphe();
    ASSERT_EQ(graphique_vu.images, 1);
    for (int x = 20; x <= 418; ++x) EXPECT_EQ(pixel_vu(x, axe_y), rouge_clair) << x;
    EXPECT_EQ(pixel_vu(617, 23), rouge_clair);
    const bornes courbe = pixels_de(rouge_clair);
    EXPECT_EQ(courbe.y0, 23);  // at or just below yfin
    EXPECT_EQ(courbe.x1, 617);
    EXPECT_EQ(graduations_verticales(), (std::set<int>{23, 459}));
    EXPECT_TRUE(glyphe_a(612, 469, '3', bleu_clair));
    EXPECT_TRUE(glyphe_a(0, 23, '4', bleu_clair));
}

TEST_F(CourbeGraphique, HighvalOneIsASingleSegmentAcrossTheWholeAxis) {
    table_ligne({0, 1, 1});  // effectifs 1, 2: xpas 599, ypas 219
    graphe();
    ASSERT_EQ(graphique_vu.images, 1);
    EXPECT_EQ(pixel_vu(20, 240), rouge_clair);
    EXPECT_EQ(pixel_vu(619, 21), rouge_clair);
    const bornes courbe = pixels_de(rouge_clair);
    EXPECT_EQ(courbe.x0, 20);
    EXPECT_EQ(courbe.x1, 619);
    EXPECT_EQ(courbe.y0, 21);
    EXPECT_EQ(courbe.y1, 240);
    EXPECT_TRUE(glyphe_a(15, 469, '0', bleu_clair));
    EXPECT_TRUE(glyphe_a(614, 469, '1', bleu_clair));
    for (int y = 461; y <= 464; ++y) EXPECT_EQ(pixel_vu(619, y), gris_clair);
}

// highval 600 > xfin − 20: xpas is 0, everything stands on x = 20 and 15.
TEST_F(CourbeGraphique, XpasZeroPutsEveryPointAndLabelOnTheVerticalAxis) {
    table_ligne({600, 0});
    graphe();
    ASSERT_EQ(graphique_vu.images, 1);
    const bornes courbe = pixels_de(rouge_clair);
    EXPECT_EQ(courbe.x0, 20);
    EXPECT_EQ(courbe.x1, 20);
    EXPECT_EQ(courbe.y0, 20);
    EXPECT_EQ(courbe.y1, axe_y);
    for (int x = 21; x <= 619; ++x) EXPECT_EQ(pixel_vu(x, 463), 0) << "a tick at " << x;
    EXPECT_EQ(pixel_vu(20, 463), gris_clair);
    const bornes labels = pixels_de(bleu_clair, 0, largeur_graphique - 1);
    EXPECT_GE(labels.x0, 0);
    EXPECT_LE(labels.x1, 15 + 3 * 8 - 1);  // "600", the widest, from x = 15
}

// 500 cells, 499 of them 0: val 499 > yorigine − 20, ypas is 0.
TEST_F(CourbeGraphique, YpasZeroLaysTheCurveOnTheHorizontalAxis) {
    xfintab = 100;
    yfintab = 5;
    tableau[3][50] = 1;
    graphe();
    ASSERT_EQ(graphique_vu.images, 1);
    const bornes courbe = pixels_de(rouge_clair);
    EXPECT_EQ(courbe.y0, axe_y);
    EXPECT_EQ(courbe.y1, axe_y);
    EXPECT_EQ(courbe.x0, 20);
    EXPECT_EQ(courbe.x1, 619);
    EXPECT_EQ(graduations_verticales(), (std::set<int>{axe_y}));
    const bornes labels_verticaux = pixels_de(bleu_clair, 0, 14);
    EXPECT_GE(labels_verticaux.y0, axe_y);
    EXPECT_LE(labels_verticaux.y1, axe_y + 7);
}

TEST_F(CourbeGraphique, AnyKeyLeavesTheGraphAndIsNotTakenByTheMenu) {
    for (uint16_t cle : {touche_echap, touche_entree, touche_caractere('a'), touche_f1, touche_f3, touche_maj_f10}) {
        reinitialise_grille();
        table_ligne({1, 2});
        const issue_scenario issue = graphe(cle);
        EXPECT_FALSE(issue.termine) << std::hex << cle;
        EXPECT_EQ(graphique_vu.demarrages, 1) << std::hex << cle;
        EXPECT_EQ(graphique_vu.arrets, 1) << std::hex << cle;
        verifie_menu_complet();
    }
}

TEST_F(CourbeGraphique, EachOpeningTalliesAgain) {
    table_ligne({1, 2});
    graphe();
    EXPECT_TRUE(glyphe_a(613, 469, '2', bleu_clair));  // xpas 299
    tableau[1][2] = 4;
    graphe();
    EXPECT_TRUE(glyphe_a(611, 469, '4', bleu_clair));  // xpas 149, nothing left of the "2"
}

// No count above 0: the popup, and graphics never start.
TEST_F(CourbeGraphique, NoDataShowsThePopupInstead) {
    const struct {
        const char* cas;
        int x, y;
    } cas[] = {{"no table", 0, 0}, {"every count 0", 4, 3}};
    for (const auto& c : cas) {
        SCOPED_TRACE(c.cas);
        reinitialise_grille();
        xfintab = static_cast<int16_t>(c.x);
        yfintab = static_cast<int16_t>(c.y);
        reprend({{touche_f3, 120}});
        EXPECT_EQ(graphique_vu.demarrages, 0);
        EXPECT_EQ(graphique_vu.images, 0);
        EXPECT_TRUE(texte_a(21, 12, cp("Il n'y a aucune donnée dans le tableau"_cp)));
        EXPECT_TRUE(texte_a(19, 14, "Appuyez sur une touche pour revenir au menu"));
        EXPECT_TRUE(couleurs_a(21, 12, 38, attr(blanc, bleu)));
        EXPECT_TRUE(couleurs_a(19, 14, 43, attr(blanc, bleu)));
        EXPECT_EQ(cellule_ecran(17, 10).car, 0xD5);
        EXPECT_EQ(cellule_ecran(63, 16).car, 0xBE);
        EXPECT_TRUE(couleurs_a(17, 10, 47, attr(blanc, bleu)));
        EXPECT_TRUE(couleurs_a(18, 11, 45, attr(blanc, bleu)));
        EXPECT_TRUE(texte_a(1, 1, std::string(80, ' ')));
        EXPECT_TRUE(couleurs_a(1, 9, 80, attr(blanc, noir)));
        EXPECT_TRUE(couleurs_a(1, 17, 80, attr(blanc, noir)));
        EXPECT_TRUE(couleurs_a(1, 12, 16, attr(blanc, noir)));
        EXPECT_TRUE(couleurs_a(64, 12, 17, attr(blanc, noir)));

        const issue_scenario issue = reprend({{touche_f3, 120}, {touche_caractere('x')}});
        EXPECT_FALSE(issue.termine);
        verifie_menu_complet();
    }
}

// Each way graphics can fail to start reaches the user as its own text.
TEST_F(CourbeGraphique, GraphicsThatCannotStartShowTheErrorScreen) {
    const struct {
        int code;
        texte_ecran message;
    } cas[] = {
        {graphique_sans_affichage, "réglez une police à braille (setfont)"_cp},
        {graphique_sans_memoire, "mémoire insuffisante pour l'image"_cp},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.code);
        for (bool suite : {false, true}) {
            reinitialise_grille();
            table_ligne({1, 2});
            graphique_vu.resultat_demarrage = c.code;
            const issue_scenario issue =
                suite ? reprend({{touche_f3, 120}, {touche_entree}}) : reprend({{touche_f3, 120}});
            EXPECT_FALSE(issue.termine);
            EXPECT_EQ(graphique_vu.resultat_demarrage, 0);  // the choice was for that run only
            EXPECT_EQ(graphique_vu.images, 0);
            EXPECT_EQ(graphique_vu.arrets, 0);  // closegraph is not called
            EXPECT_FALSE(graphique.actif);
            if (suite) {
                verifie_menu_complet();
                continue;
            }
            const std::string ligne = std::string("Erreur graphique : ") + c.message.c_str();
            EXPECT_TRUE(texte_a(20, 10, ligne));
            EXPECT_TRUE(couleurs_a(20, 10, static_cast<int>(ligne.size()), attr(jaune, bleu)));
            EXPECT_TRUE(texte_a(20, 12, "Frappez une touche pour sortir :"));
            EXPECT_TRUE(couleurs_a(20, 12, 32, attr(jaune, bleu)));
            EXPECT_TRUE(texte_a(1, 1, std::string(80, ' ')));  // the menu is cleared away
            EXPECT_TRUE(texte_a(1, 11, std::string(80, ' ')));
            EXPECT_TRUE(couleurs_a(1, 1, 80, attr(blanc, bleu)));
            EXPECT_TRUE(couleurs_a(1, 25, 80, attr(blanc, bleu)));
        }
    }
}

}  // namespace
