// The graphics layer: framebuffer, lines, the font, start and end.
#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "toolkit/image/graphique.h"
#include "toolkit/terminal/sans_terminal.h"
#include "toolkit/ecran/touches.h"

namespace {

using points = std::set<std::pair<int, int>>;

// Gathers the lit pixels as (x, y) pairs. Colour 0 counts as unlit, so a test that looks at its
// drawing this way must draw in a nonzero colour. A set forgets both drawing order and repeats, so
// a pixel lit twice counts once.
points allumes() {
    points p;
    for (int y = 0; y < hauteur_graphique; ++y)
        for (int x = 0; x < largeur_graphique; ++x)
            if (pixel_graphique(x, y) != 0) p.insert({x, y});
    return p;
}

// The framebuffer, the current colour and the character grid live in shared global state, so each
// test starts from a reset. A test that draws several pictures has to call the reset again between
// them, or the earlier pixels would be counted too.
class Graphique : public ::testing::Test {
protected:
    void SetUp() override { reinitialise_graphique(); }
};

TEST_F(Graphique, LinesIncludeBothEndsAtAnySlope) {
    // The expected pixels follow the longer axis one step at a time and round the other coordinate
    // to the nearest. From (0,0) to (5,2), y is 0.4 at x = 1 and gives 0, 0.8 at x = 2 gives 1,
    // 1.6 at x = 4 gives 2. No case falls on an exact half, so the table does not settle how ties
    // round.
    const struct {
        int x1, y1, x2, y2;
        points attendus;
    } cas[] = {
        {5, 5, 5, 5, {{5, 5}}},
        {2, 3, 6, 3, {{2, 3}, {3, 3}, {4, 3}, {5, 3}, {6, 3}}},
        {4, 1, 4, 4, {{4, 1}, {4, 2}, {4, 3}, {4, 4}}},
        {0, 0, 3, 3, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
        {3, 0, 0, 3, {{3, 0}, {2, 1}, {1, 2}, {0, 3}}},
        {0, 0, 5, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}}},  // gentle: one pixel a column
        {0, 0, 2, 5, {{0, 0}, {0, 1}, {1, 2}, {1, 3}, {2, 4}, {2, 5}}},  // steep: one pixel a row
        {10, 7, 0, 3, {{10, 7}, {9, 7}, {8, 6}, {7, 6}, {6, 5}, {5, 5}, {4, 5}, {3, 4}, {2, 4}, {1, 3}, {0, 3}}},
    };
    for (const auto& c : cas) {
        for (bool renverse : {false, true}) {
            reinitialise_graphique();
            setcolor(12);
            if (renverse)
                line(c.x2, c.y2, c.x1, c.y1);
            else
                line(c.x1, c.y1, c.x2, c.y2);
            const points vus = allumes();
            // Drawn either way, the same number of pixels, both ends lit.
            EXPECT_EQ(vus.size(), c.attendus.size()) << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
            EXPECT_TRUE(vus.count({c.x1, c.y1}) && vus.count({c.x2, c.y2}));
            // The exact pixels are required in the listed direction alone; drawn backwards, a line
            // may take its steps elsewhere as long as the count and both ends hold.
            if (!renverse) {
                EXPECT_EQ(vus, c.attendus);
            }
            // allumes tells lit from unlit and no more, so the colour needs its own check.
            for (const auto& p : vus) EXPECT_EQ(pixel_graphique(p.first, p.second), 12);
        }
    }
}

TEST_F(Graphique, ALineIsClippedToTheFramebufferAndKeepsItsPixelsInside) {
    // The same line drawn inside, and shifted half out: the pixels that
    // stay in are those of the whole line, moved.
    setcolor(7);
    line(100, 100, 300, 171);
    const points entier = allumes();
    reinitialise_graphique();
    setcolor(7);
    line(-100, 100 - 200, 100, 171 - 200);
    points attendus;
    for (const auto& p : entier)
        if (p.second - 200 >= 0) attendus.insert({p.first - 200, p.second - 200});
    EXPECT_EQ(allumes(), attendus);

    // No setcolor follows this reset, so the counts below also need the current colour to be
    // nonzero after it.
    reinitialise_graphique();
    line(-5000, 479, 5000, 479);
    line(639, -30000, 639, 30000);
    line(-10, -10, -1, -1);
    line(640, 0, 700, 479);
    // The bottom row gives 640 pixels and the right column 480; they share the corner (639,479),
    // hence the minus one, 1119 in all. The last two lines lie wholly outside and must add
    // nothing.
    EXPECT_EQ(allumes().size(), 640u + 480u - 1u);

    // Any int: out of 16 bits, a coordinate is brought back into them.
    reinitialise_graphique();
    line(INT_MIN, 5, INT_MAX, 5);
    line(3, INT_MAX, 3, INT_MIN);
    // Neither text may light a pixel. Keeping just the low 16 bits of INT_MIN would give 0 and put
    // "abc" in the top left corner, which the count below would show.
    outtextxy(INT_MAX, INT_MIN, "W");
    outtextxy(INT_MIN, 0, "abc");
    EXPECT_EQ(allumes().size(), 640u + 480u - 1u);
}

TEST_F(Graphique, TheFontHasADistinctGlyphForEveryPrintableCharacter) {
    std::set<std::array<uint8_t, 8>> vus;
    for (int c = 0x21; c <= 0x7E; ++c) {
        const auto& g = glyphe_8x8(static_cast<unsigned char>(c));
        EXPECT_NE(g, (std::array<uint8_t, 8>{})) << char(c);
        // insert reports false when the same eight rows are already in the set, which is how a
        // duplicate glyph is caught.
        EXPECT_TRUE(vus.insert(g).second) << char(c) << " looks like another";
    }
    EXPECT_EQ(glyphe_8x8(' '), (std::array<uint8_t, 8>{}));
    for (int c : {0x00, 0x0A, 0x1F, 0x7F, 0x80, 0xE9, 0xFF})
        EXPECT_EQ(glyphe_8x8(static_cast<unsigned char>(c)), (std::array<uint8_t, 8>{})) << c;
    // Digits, the labels of the graph, leave the right column free so that
    // numbers do not run together.
    for (char c = '0'; c <= '9'; ++c)
        for (uint8_t rangee : glyphe_8x8(static_cast<unsigned char>(c))) EXPECT_EQ(rangee & 0x01, 0) << c;
}

TEST_F(Graphique, TextIsDrawnFromItsTopLeftCornerAndClipped) {
    setcolor(9);
    outtextxy(100, 50, "A1");
    // Each character takes a cell 8 pixels wide, so the '1' starts at x = 108. A glyph byte is one
    // row, top first, and its bit 0x80 is the leftmost pixel.
    for (int i = 0; i < 2; ++i) {
        const auto& g = glyphe_8x8(static_cast<unsigned char>("A1"[i]));
        for (int l = 0; l < 8; ++l)
            for (int k = 0; k < 8; ++k)
                EXPECT_EQ(pixel_graphique(100 + 8 * i + k, 50 + l), (g[static_cast<std::size_t>(l)] & (0x80 >> k)) ? 9 : 0);
    }
    // The loop above looks inside the two cells; matching the total with the number of set bits
    // proves that nothing was lit outside them.
    EXPECT_EQ(allumes().size(), [] {
        std::size_t n = 0;
        for (char c : {'A', '1'})
            for (uint8_t r : glyphe_8x8(static_cast<unsigned char>(c))) n += static_cast<std::size_t>(__builtin_popcount(r));
        return n;
    }());
    // The characters, at their nearest place of the 8×8 grid.
    EXPECT_EQ(graphique.textes[static_cast<std::size_t>(6 * colonnes_textes + 13)], (caractere_graphique{'A', 9}));
    // Places round to the nearest cell, halves up: x = 100 is 12.5 cells and goes to column 13, y
    // = 50 is 6.25 and goes to row 6. The '1' at x = 108 is 13.5, so column 14.
    EXPECT_EQ(graphique.textes[static_cast<std::size_t>(6 * colonnes_textes + 13 + 1)], (caractere_graphique{'1', 9}));

    reinitialise_graphique();
    // Of the first W only the 4 × 4 corner from (636,476) fits, and the second starts at 644, past
    // the edge. The W at (-6,-6) covers -6 to 1, leaving columns and rows 0 and 1.
    outtextxy(636, 476, "WW");
    outtextxy(-6, -6, "W");
    for (const auto& p : allumes()) {
        EXPECT_TRUE((p.first >= 636 && p.second >= 476) || (p.first < 2 && p.second < 2)) << p.first << "," << p.second;
    }
    outtextxy(0, 0, nullptr);
}

TEST_F(Graphique, CleardeviceBlanksPixelsAndCharacters) {
    setcolor(14);
    line(0, 0, 639, 479);
    outtextxy(10, 10, "x");
    cleardevice();
    EXPECT_TRUE(allumes().empty());
    // Characters are kept apart from the pixels, so clearing the pixels alone would leave old text
    // in this grid.
    for (const auto& c : graphique.textes) EXPECT_EQ(c.car, 0);
}

TEST_F(Graphique, SizeAndColours) {
    EXPECT_EQ(getmaxx(), 639);
    EXPECT_EQ(getmaxy(), 479);
    setcolor(12 + 16);  // the 16 colours only
    line(0, 0, 0, 0);
    EXPECT_EQ(pixel_graphique(0, 0), 12);
}

// The size a backend gives at initgraph, back to 640 × 480 at the next
// opening where it gives none.
int largeur_vue = 0, hauteur_vue = 0;
// Run as a scenario, which takes a function without arguments, so the size seen goes out through
// the two globals above.
void ouvre_et_mesure() {
    int pilote = 0, mode = 0;
    initgraph(&pilote, &mode, "");
    largeur_vue = getmaxx() + 1;
    hauteur_vue = getmaxy() + 1;
    setcolor(4);
    line(0, hauteur_vue - 1, 5000, hauteur_vue - 1);  // the last row, to the right edge and past it
    outtextxy(largeur_vue - 8, 0, "7");                // the last character column
    // The headless backend takes its picture at a wait in graphics mode, so this must stay after
    // the drawing and before closegraph.
    getch();
    closegraph();
}

TEST_F(Graphique, TheBackendsSizeIsTheScreensSizeWithinItsBounds) {
    // A size too small or too large is brought to the nearest bound. The case that asks for
    // nothing comes last, after the largest one, so a size left over from the previous opening
    // would be noticed.
    const struct {
        int l, h, attendue_l, attendue_h;
    } cas[] = {
        {480, 325, 480, 325}, {639, 399, 639, 399}, {1920, 1200, 1920, 1200},
        {10, 10, largeur_graphique_min, hauteur_graphique_min}, {5000, 4000, largeur_graphique_max, hauteur_graphique_max},
        {0, 0, 640, 480},  // none asked
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(std::to_string(c.l) + "x" + std::to_string(c.h));
        graphique_vu.largeur_demandee = c.l;
        graphique_vu.hauteur_demandee = c.h;
        joue_scenario(ouvre_et_mesure, touches({touche_echap}));
        EXPECT_EQ(largeur_vue, c.attendue_l);
        EXPECT_EQ(hauteur_vue, c.attendue_h);
        // Fatal, unlike the checks above: the pixel and character lookups below count on these
        // dimensions.
        ASSERT_EQ(graphique_vu.largeur, c.attendue_l);
        ASSERT_EQ(graphique_vu.hauteur, c.attendue_h);
        // The last row lit to the edge and no further: the rows are the
        // screen's own width, nothing wraps onto the next.
        int allumes_vus = 0;
        for (uint8_t p : graphique_vu.pixels) allumes_vus += p == 4;
        int dans_le_sept = 0;
        for (uint8_t r : glyphe_8x8('7')) dans_le_sept += __builtin_popcount(r);
        EXPECT_EQ(allumes_vus, c.attendue_l + dans_le_sept);
        EXPECT_EQ(pixel_vu(c.attendue_l - 1, c.attendue_h - 1), 4);
        // The '7' belongs in the last column of the first character row. At width 639 it starts at
        // x = 631, nearest to column 79, so a partly filled last column must be counted: 80
        // columns, not 639 / 8 = 79.
        const int colonnes = colonnes_de_textes(c.attendue_l);
        EXPECT_EQ(graphique_vu.textes[static_cast<std::size_t>(colonnes - 1)], (caractere_graphique{'7', 4}));
    }
}

TEST_F(Graphique, WithoutABackendGraphicsDoNotStart) {
    installe_sortie(nullptr);
    int pilote = 0, mode = 0;
    initgraph(&pilote, &mode, "");
    EXPECT_EQ(graphresult(), graphique_sans_affichage);
    // initgraph also writes the failure into the caller's driver variable, apart from what
    // graphresult returns.
    EXPECT_EQ(pilote, graphique_sans_affichage);
    EXPECT_EQ(graphresult(), graphique_ok);  // read once
    EXPECT_FALSE(graphique.actif);
    closegraph();  // harmless
}

void ouvre_et_ferme() {
    int pilote = 0, mode = 0;
    initgraph(&pilote, &mode, "");
    // On a failed start it leaves before drawing or waiting, so no key is read and no picture
    // taken.
    if (graphresult() != 0) return;
    setcolor(4);
    line(1, 1, 5, 1);
    getch();
    closegraph();
    getch();
}

TEST_F(Graphique, TheHeadlessBackendShowsTheFramebufferAtTheWaitsOfGraphicsMode) {
    joue_scenario(ouvre_et_ferme, touches({touche_echap, touche_echap}));
    EXPECT_EQ(graphique_vu.demarrages, 1);
    EXPECT_EQ(graphique_vu.images, 1);  // the second wait is in text mode
    EXPECT_EQ(graphique_vu.arrets, 1);
    EXPECT_EQ(pixel_vu(3, 1), 4);
    EXPECT_FALSE(graphique.actif);

    // Makes the next start fail. The zero counters below also show that each scenario counts
    // afresh, since the first run left them at 1, and the last check that the request is used up
    // by one run.
    graphique_vu.resultat_demarrage = graphique_sans_memoire;
    joue_scenario(ouvre_et_ferme, touches({touche_echap, touche_echap}));
    EXPECT_EQ(graphique_vu.demarrages, 0);
    EXPECT_EQ(graphique_vu.images, 0);
    EXPECT_EQ(graphique_vu.resultat_demarrage, 0);
}

TEST_F(Graphique, EveryResultHasItsOwnShortFrenchText) {
    std::set<std::string> textes;
    for (int code : {graphique_ok, graphique_non_demarre, graphique_sans_affichage, graphique_sans_memoire}) {
        const std::string t = grapherrormsg(code);
        EXPECT_FALSE(t.empty());
        // The prefix is 19 characters, columns 20 to 38, so a text of 42 starting at column 39
        // ends exactly at column 80.
        EXPECT_LE(t.size(), 42u) << t;  // fits after "Erreur graphique : " at column 20
        EXPECT_TRUE(textes.insert(t).second) << t;
    }
    // A code outside the list still gets a text to print.
    EXPECT_STREQ(grapherrormsg(-1234), "erreur graphique inconnue");
}

}  // namespace
