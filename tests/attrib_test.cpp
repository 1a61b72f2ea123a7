// The index map (F4), from the main menu.
#include "scenario_grille.h"

namespace {

// The script holds F4 alone, so what is checked is the screen left when the keys run out, with the
// map still up.
TEST(CarteAttributs, TheScreenAndTheNamedCells) {
    lance(touches({touche_f4}));
    EXPECT_TRUE(texte_a(35, 2, "ATTIBUTION DES INDICES"));
    EXPECT_TRUE(couleurs_a(35, 2, 22, attr(blanc, noir)));
    EXPECT_EQ(cellule_ecran(1, 1).attr, attr(blanc, noir));
    EXPECT_EQ(cellule_ecran(20, 15).car, 0xD5);
    EXPECT_EQ(cellule_ecran(60, 24).car, 0xBE);
    // The high four bits of an attribute are the background, the low four the foreground.
    EXPECT_EQ(cellule_ecran(21, 16).attr >> 4, bleu);
    // The key caps are split literals because a \x escape takes every hexadecimal digit after it:
    // unsplit, the F of F.1 or the E of ESC would join \xB3.
    const struct {
        int x;
        const char* touche;
        const char* legende;
    } caps[] = {{26, "\xB3" "F.1\xB3", "SAISIE."}, {34, "\xB3" "F.2\xB3", "TABLEAU"},
                {42, "\xB3" "F.3\xB3", " TRAME "}, {50, "\xB3" "ESC\xB3", " MENU. "}};
    for (const auto& c : caps) {
        EXPECT_TRUE(texte_a(c.x, 20, c.touche));
        // Legends are seven characters under caps of five, so starting one column earlier centres
        // them.
        EXPECT_TRUE(texte_a(c.x - 1, 22, c.legende));
        EXPECT_TRUE(couleurs_a(c.x - 1, 22, 7, attr(noir, gris_clair)));
    }
    const struct {
        int x, y, couleur;
    } cases[] = {{21, 5, bleu}, {60, 5, rouge}, {25, 8, rouge}, {39, 13, rouge}, {36, 8, jaune},
                 {22, 5, bleu}, {24, 5, vert}, {25, 5, jaune}, {22, 8, vert}, {23, 8, jaune}, {60, 8, rouge}};
    for (const auto& c : cases) {
        EXPECT_EQ(cellule_ecran(c.x, c.y).car, 0xDB) << c.x << "," << c.y;
        EXPECT_EQ(cellule_ecran(c.x, c.y).attr, attr(c.couleur, gris_clair)) << c.x << "," << c.y;
    }
    // Every cell of the map is a block of one of the five class colours;
    // nothing around it.
    for (int y = 5; y <= 13; ++y) {
        for (int x = 21; x <= 60; ++x) {
            const int fg = cellule_ecran(x, y).attr & 0x0F;
            EXPECT_EQ(cellule_ecran(x, y).car, 0xDB);
            EXPECT_TRUE(fg == bleu || fg == vert || fg == jaune || fg == rouge_clair || fg == rouge) << x << "," << y;
        }
        EXPECT_EQ(cellule_ecran(20, y).car, ' ');
        EXPECT_EQ(cellule_ecran(61, y).car, ' ');
    }
    EXPECT_TRUE(texte_a(21, 4, std::string(40, ' ')));
    EXPECT_TRUE(texte_a(21, 14, std::string(40, ' ')));
}

// The map must not depend on the counts: it is drawn once without a table, then over one of 40 by
// 9 cells holding 0 to 6 (cell (2, 4) gets 8 % 7 = 1).
TEST(CarteAttributs, TheSameWhateverTheTableHolds) {
    lance(touches({touche_f4}));
    const auto sans_table = console.cellules;
    reinitialise_grille();
    xfintab = 40;
    yfintab = 9;
    for (int l = 1; l <= 9; ++l)
        for (int c = 1; c <= 40; ++c) tableau[l][c] = static_cast<int16_t>(l * c % 7);
    // This run has to keep the table just filled, so it uses reprend, which goes on with the data
    // as it is.
    reprend(touches({touche_f4}));
    EXPECT_EQ(console.cellules, sans_table);
}

TEST(CarteAttributs, OnlyEscapeLeaves) {
    lance(touches({touche_f4}));
    const auto carte = console.cellules;
    // Comparing the whole screen shows that none of these keys draws over the map or leaves it.
    lance(touches({touche_f4, touche_f1, touche_f2, touche_f3, touche_entree, touche_f9, touche_caractere('q'),
                   touche_maj_f10}));
    EXPECT_EQ(console.cellules, carte);
    const issue_scenario issue = lance(touches({touche_f4, touche_f1, touche_echap}));
    // The program has not ended: it waits for a key at the main menu.
    EXPECT_FALSE(issue.termine);
    verifie_menu_complet();
}

}  // namespace
