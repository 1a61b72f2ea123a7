// The class list as the circle edition's menu opens it with F2.
#include "scenario_cercles.h"

namespace {

std::vector<touche_script> f2() { return une(touche_f2); }

// "count.......", ".....value   " on row r.
void verifie_rangee(int r, int cercles, int valeur) {
    // The count is padded with dots to 10 cells: 99 gives " 99" and seven dots. It must stay short
    // enough for n to fit in 10, since the subtraction is unsigned.
    std::string n(" ");
    n += std::to_string(cercles);
    n += "..";
    EXPECT_TRUE(texte_a(26, r + 7, n + std::string(10 - n.size(), '.'))) << "row " << r;
    // The three spaces after the value catch digits left over from a longer one.
    EXPECT_TRUE(texte_a(39, r + 7, ".....") && texte_a(44, r + 7, std::to_string(valeur) + "   ")) << "row " << r;
    EXPECT_TRUE(couleurs_a(26, r + 7, 10, attr(cyan, noir)));
}

void verifie_vide_depuis(int r) {
    for (; r < 12; ++r) EXPECT_TRUE(texte_a(21, r + 7, std::string(15, ' '))) << "row " << r;
}

TEST(ClassesCercles, TheScreen) {
    lance(f2());
    EXPECT_EQ(cellule_ecran(18, 2).car, 0xD5);
    EXPECT_EQ(cellule_ecran(56, 24).car, 0xBE);
    EXPECT_TRUE(couleurs_a(18, 25, 39, attr(blanc, noir)));
    EXPECT_TRUE(texte_a(20, 21, "            Deplacements"));
    EXPECT_TRUE(texte_a(20, 22, "  [Fleche HAUT] - [PgUp] - [DEBUT]"));
    EXPECT_TRUE(texte_a(20, 23, "  [Fleche BAS.] - [PgDn] - [FIN]"));
    EXPECT_TRUE(couleurs_a(20, 22, 34, attr(blanc, bleu)));
    EXPECT_TRUE(texte_a(21, 4, "Nbr de cercles"));
    EXPECT_TRUE(texte_a(40, 4, "Nbr d'objets"));
    EXPECT_TRUE(couleurs_a(21, 4, 14, attr(blanc, magenta)));
    // The literal is split because the E of ESC would otherwise be read as another digit of the
    // hexadecimal escape.
    EXPECT_TRUE(texte_a(65, 21, "\xB3" "ESC\xB3"));
    EXPECT_TRUE(texte_a(64, 23, " MENU. "));
    EXPECT_EQ(cellule_ecran(63, 23).attr >> 4, noir);  // outside the frame, on black
    EXPECT_EQ(cellule_ecran(20, 6).attr, attr(cyan, noir));
    EXPECT_EQ(console.forme_curseur, 0);
}

TEST(ClassesCercles, EveryCountZero) {
    lance(f2());
    verifie_rangee(0, 99, 0);
    verifie_vide_depuis(1);
    // F1 then F2 puts the grid of 25 circles in force, Escape returns to the menu, and the last F2
    // opens the list.
    lance(script({une(touche_f1), une(touche_f2), une(touche_echap), f2()}));
    verifie_rangee(0, 25, 0);
    verifie_vide_depuis(1);
}

// The first value shown stays between 0 and highval - 11, so that the twelve rows stay full. For
// 30 the limit is 19: a page down goes from 0 to 12, then stops at 19 instead of 24, and a page up
// from 19 gives 7, then 0.
TEST(ClassesCercles, ScrollRules) {
    const auto k = [](std::initializer_list<uint16_t> c) { return touches(c); };
    const struct cas {
        int highval;
        std::vector<touche_script> touches;
        int premier;  // value shown on the first row
    } cas_[] = {
        {11, {}, 0},
        {11, k({touche_fin}), 0},
        {11, k({touche_bas}), 0},
        {11, k({touche_page_bas}), 0},
        {12, {}, 0},
        {12, k({touche_bas}), 1},
        {12, k({touche_bas, touche_bas}), 1},
        {12, k({touche_bas, touche_haut}), 0},
        {12, k({touche_haut}), 0},
        {30, k({touche_fin}), 19},
        {30, k({touche_fin, touche_page_haut}), 7},
        {30, k({touche_fin, touche_page_haut, touche_page_haut}), 0},
        {30, k({touche_page_bas}), 12},
        {30, k({touche_page_bas, touche_page_bas}), 19},
        {30, k({touche_fin, touche_bas, touche_page_bas, touche_fin}), 19},
        {30, k({touche_page_bas, touche_debut}), 0},
        {30, k({touche_page_haut, touche_haut}), 0},
        {30, k({touche_fin, touche_haut}), 18},
        {30, k({touche_f1, touche_caractere('x'), touche_entree}), 0},
    };
    for (const cas& c : cas_) {
        // Values 0 to highval in the first circles, the rest 0.
        reinitialise_cercles();
        // Nine values per line of the table: 8 goes to [1][9], 9 to [2][1] and 30 to [4][4]. The
        // loop starts at 1 because [1][1] already holds 0.
        for (int v = 1; v <= c.highval; ++v) tableau[1 + v / 9][1 + v % 9] = static_cast<int16_t>(v);
        reprend(script({f2(), c.touches}));
        // Up to 11 each value has its row, and beyond that the twelve rows are full.
        const int rangees = c.highval < 11 ? c.highval + 1 : 12;
        for (int r = 0; r < rangees; ++r) {
            const int v = c.premier + r;
            // Each value from 1 to highval is in exactly one circle, and the others hold 0: with
            // highval 30 the row for 0 counts 69.
            verifie_rangee(r, v == 0 ? 99 - c.highval : 1, v);
        }
        verifie_vide_depuis(rangees);
    }
}

TEST(ClassesCercles, CountsOutsideTheGridInForceAreNotCounted) {
    reinitialise_cercles();
    tableau[1][1] = 2;
    tableau[7][8] = 3;  // outside the 50 cm grid
    reprend(f2());
    // Value 2 is on row 2 although no circle holds 1: the row follows the value, not its rank
    // among those present.
    verifie_rangee(2, 1, 2);
    verifie_rangee(3, 1, 3);
    reprend(script({une(touche_f1), une(touche_f2), une(touche_echap), f2()}));
    // One of the 25 circles holds 2, leaving 24 at zero. The 3 outside the grid neither counts nor
    // lengthens the list, hence blanks from row 3.
    verifie_rangee(0, 24, 0);
    verifie_rangee(2, 1, 2);
    verifie_vide_depuis(3);
}

TEST(ClassesCercles, ACountTypedInACircleIsCountedAndEscapeShowsTheMenuWithTheCursor) {
    // Line 3, column 2.
    lance(script({une(touche_f1), une(touche_f1), une(touche_bas, 2), une(touche_droite), tape("8"),
                  une(touche_echap), f2()}));
    verifie_rangee(0, 98, 0);
    verifie_rangee(8, 1, 8);
    // reprend carries on with the 8 already typed. The list hides the cursor with shape 0, so
    // finding shape 2 shows that Escape restored it.
    reprend(script({f2(), une(touche_echap)}));
    verifie_menu_complet();
    EXPECT_EQ(console.forme_curseur, 2);
}

}  // namespace
