// The distribution list (F2), from the main menu.
#include <cstdio>
#include <cstring>

#include "scenario_grille.h"
#include "toolkit/ecran/fenetres.h"

namespace {

// A table of one column in which the value v stands in v % 4 + 1 cells, so
// that no row's count equals its value and a shifted row shows.
int cellules_de(int v) { return v % 4 + 1; }

// Fills column 1 downwards, value after value, from a reset grid. Up to 30 this takes 76 rows:
// seven groups of 1 + 2 + 3 + 4 cells, then 1 + 2 + 3. The parameter hides the global highval,
// which this function does not set.
void table_jusqu_a(int highval) {
    reinitialise_grille();
    int ligne = 0;
    for (int v = 0; v <= highval; ++v)
        for (int k = 0; k < cellules_de(v); ++k) tableau[++ligne][1] = static_cast<int16_t>(v);
    // The bounds must match the cells just filled: a larger yfintab would add zeros to the count
    // of value 0, a smaller one would lose the last values.
    xfintab = 1;
    yfintab = static_cast<int16_t>(ligne);
}

// The count field is ten cells wide: a blank, the number, then dots up to the end. 100 gives "
// 100.." and four more dots.
std::string rangee_compte(int n) {
    char t[16];
    std::snprintf(t, sizeof t, " %d..", n);
    std::string s = t;
    // The text may not exceed ten characters, as the subtraction is unsigned; counts up to seven
    // digits fit.
    return s + std::string(10 - s.size(), '.');
}

// The number is not padded, so the text is nine cells long for 7 and ten for 18. The colour check
// below covers the nine that are common to both.
std::string rangee_valeur(int v) {
    char t[16];
    std::snprintf(t, sizeof t, ".....%d   ", v);
    return t;
}

// The rows from value `premier`, counts as `compte` gives them; the rows
// past the last value are blank.
template <class F>
void verifie_rangees(int premier, int highval, F compte) {
    // The list shows twelve rows, numbered 0 to 11 here, and a highval below 11 leaves the rest
    // blank. Callers must pass a premier of 0 up to highval 11, and at most highval - 11 beyond
    // it, or rows past the last value would be expected.
    const int derniere = highval < 11 ? highval : 11;
    for (int r = 0; r <= 11; ++r) {
        if (r <= derniere) {
            EXPECT_TRUE(texte_a(26, r + 7, rangee_compte(compte(premier + r)))) << "row " << r;
            EXPECT_TRUE(texte_a(39, r + 7, rangee_valeur(premier + r))) << "row " << r;
            EXPECT_TRUE(couleurs_a(26, r + 7, 10, attr(cyan, noir)));
            EXPECT_TRUE(couleurs_a(39, r + 7, 9, attr(cyan, noir)));
        } else {
            // Fifteen cells are the whole inside of each box, columns 21 to 35 and 39 to 53, so
            // leftovers anywhere in the row are seen.
            EXPECT_TRUE(texte_a(21, r + 7, std::string(15, ' '))) << "row " << r;
            EXPECT_TRUE(texte_a(39, r + 7, std::string(15, ' '))) << "row " << r;
        }
    }
}

// For tables made by table_jusqu_a, whose counts cellules_de gives back.
void verifie_rangees(int premier, int highval) { verifie_rangees(premier, highval, cellules_de); }

TEST(ListeEffectifs, TheScreen) {
    lance(touches({touche_f2}));
    EXPECT_EQ(console.forme_curseur, 0);
    EXPECT_EQ(cellule_ecran(1, 1).attr, attr(blanc, noir));
    EXPECT_EQ(cellule_ecran(80, 25).attr, attr(blanc, noir));
    EXPECT_EQ(cellule_ecran(17, 10).attr, attr(blanc, noir));
    EXPECT_EQ(cellule_ecran(18, 2).car, 0xD5);
    EXPECT_EQ(cellule_ecran(56, 2).car, 0xB8);
    EXPECT_EQ(cellule_ecran(18, 25).car, 0xD4);
    EXPECT_EQ(cellule_ecran(56, 25).car, 0xBE);
    EXPECT_TRUE(couleurs_a(18, 25, 39, attr(blanc, bleu)));
    EXPECT_EQ(cellule_ecran(19, 20).attr >> 4, bleu);
    // Cursor caps and the Escape cap on line 21, captions on line 24.
    EXPECT_TRUE(texte_a(22, 21, "\xD5 \x1E \xB8"));
    EXPECT_TRUE(texte_a(31, 21, "\xD5\xCD\xCD\xF0\xB8"));
    EXPECT_TRUE(texte_a(40, 21, "\xD5\xCD\xCD\xD1\xB8"));
    EXPECT_TRUE(texte_a(49, 22, "\xB3" "ESC\xB3"));
    EXPECT_TRUE(couleurs_a(22, 21, 5, attr(blanc, magenta)));
    EXPECT_TRUE(texte_a(21, 24, "VER +/-"));
    EXPECT_TRUE(texte_a(30, 24, "++ / --"));
    EXPECT_TRUE(texte_a(39, 24, "DEB/FIN"));
    EXPECT_TRUE(texte_a(48, 24, " MENU. "));
    EXPECT_TRUE(couleurs_a(48, 24, 7, attr(noir, gris_clair)));
    // Headers and list boxes.
    EXPECT_TRUE(texte_a(21, 4, "Nbr de cercles"));
    EXPECT_TRUE(texte_a(40, 4, "Nbr d'objets"));
    EXPECT_TRUE(couleurs_a(21, 4, 14, attr(blanc, magenta)));
    EXPECT_EQ(cellule_ecran(20, 3).car, 0xD5);
    EXPECT_EQ(cellule_ecran(54, 5).car, 0xBE);
    EXPECT_EQ(cellule_ecran(20, 6).car, 0xD5);
    EXPECT_EQ(cellule_ecran(36, 19).car, 0xBE);
    EXPECT_EQ(cellule_ecran(38, 6).attr, attr(cyan, noir));
    EXPECT_EQ(cellule_ecran(54, 19).car, 0xBE);
    EXPECT_EQ(cellule_ecran(37, 10).attr >> 4, bleu);
}

// Without a table the list still has its row for value 0, but with a count of 0: the unused cells
// are not counted as zeros.
TEST(ListeEffectifs, NoTableShowsNoCircleForZeroObjects) {
    lance(touches({touche_f2}));
    verifie_rangees(0, 0, [](int) { return 0; });
    EXPECT_TRUE(texte_a(26, 7, " 0........"));
}

TEST(ListeEffectifs, TenByTenZeros) {
    reinitialise_grille();
    xfintab = 10;
    yfintab = 10;
    // reprend plays the keys on the data as the test has set it, so the bounds above reach the
    // list.
    reprend(touches({touche_f2}));
    EXPECT_TRUE(texte_a(26, 7, " 100......"));
    EXPECT_TRUE(texte_a(39, 7, ".....0   "));
    verifie_rangees(0, 0, [](int) { return 100; });
}

struct cas_defilement {
    int highval;
    std::vector<uint16_t> cles;
    // The value expected on the first row once all keys are played.
    int premier;
};

TEST(ListeEffectifs, ScrollKeysAtBothEnds) {
    const uint16_t debut = touche_debut, fin = touche_fin, haut = touche_haut, bas = touche_bas,
                   pgup = touche_page_haut, pgdn = touche_page_bas, a = touche_caractere('a');
    // The first row can go no further than highval - 11: 0 for 11, 1 for 12, 19 for 30. A page is
    // twelve rows, cut at both ends: from 19, Page Up gives 7, then 0 instead of -5, and Page Down
    // gives 12, then 19 instead of 24. Letters and F1 leave the list where it is.
    const cas_defilement cas[] = {
        {11, {}, 0}, {11, {fin}, 0}, {11, {bas}, 0}, {11, {pgdn}, 0}, {11, {haut}, 0}, {11, {pgup}, 0},
        {11, {debut}, 0},
        {12, {}, 0}, {12, {bas}, 1}, {12, {bas, bas}, 1}, {12, {bas, haut}, 0}, {12, {fin}, 1},
        {12, {pgdn}, 1}, {12, {fin, debut}, 0}, {12, {haut}, 0}, {12, {pgup}, 0}, {12, {bas, a, touche_f1}, 1},
        {30, {fin}, 19}, {30, {fin, pgup}, 7}, {30, {fin, pgup, pgup}, 0}, {30, {fin, pgup, pgup, pgdn}, 12},
        {30, {fin, pgup, pgup, pgdn, pgdn}, 19}, {30, {fin, pgdn}, 19}, {30, {fin, bas}, 19}, {30, {fin, fin}, 19},
        {30, {fin, haut}, 18}, {30, {haut}, 0}, {30, {pgup}, 0}, {30, {bas, bas, bas}, 3}, {30, {bas, bas, pgup}, 0},
        {30, {pgdn, bas, debut}, 0}, {30, {pgdn, pgdn, pgdn}, 19},
    };
    for (const auto& c : cas) {
        // Each case needs its own table, since reprend keeps the data of the case before.
        table_jusqu_a(c.highval);
        std::vector<touche_script> t = touches({touche_f2});
        for (uint16_t k : c.cles) t.push_back({k});
        reprend(t);
        SCOPED_TRACE(::testing::Message() << "highval " << c.highval << ", " << c.cles.size() << " keys");
        verifie_rangees(c.premier, c.highval);
        EXPECT_EQ(console.forme_curseur, 0);
    }
}

TEST(ListeEffectifs, EscapeReturnsToTheMenuAndReopeningStartsAtZeroWithTheChanges) {
    // Thirteen columns of one line holding 0 to 12.
    reinitialise_grille();
    xfintab = 13;
    yfintab = 1;
    for (int c = 1; c <= 13; ++c) tableau[1][c] = static_cast<int16_t>(c - 1);
    const issue_scenario issue = reprend(touches({touche_f2, touche_fin, touche_echap}));
    EXPECT_FALSE(issue.termine);
    verifie_menu_complet();
    EXPECT_EQ(fenetres.ouvertes, 0);
    // The first cell becomes 20 through the data entry, then the list again.
    reprend(script({touches({touche_f1}), tape("20\r"), touches({touche_echap, touche_f2})}));
    EXPECT_EQ(tableau[1][1], 20);
    // The 20 replaced the only 0, so value 0 keeps its row with a count of 0, while 1 to 12 stand
    // in one cell each.
    verifie_rangees(0, 20, [](int v) { return v >= 1 && v <= 12 ? 1 : 0; });
    reprend(touches({touche_f2, touche_fin}));
    // End starts at 20 - 11 = 9. The values 13 to 19 stand in no cell and still have rows, with a
    // count of 0.
    verifie_rangees(9, 20, [](int v) { return (v >= 1 && v <= 12) || v == 20 ? 1 : 0; });
}

TEST(ListeEffectifs, TheListOnlyReadsTheTable) {
    table_jusqu_a(30);
    // The copy takes the whole array and not just the 76 rows in use, so that a write outside the
    // bounds shows too.
    int16_t avant[lignes_tableau][colonnes_tableau];
    std::memcpy(avant, tableau, sizeof avant);
    const int16_t x = xfintab, y = yfintab;
    reprend(touches({touche_f2, touche_fin, touche_page_haut, touche_echap}));
    EXPECT_EQ(std::memcmp(avant, tableau, sizeof avant), 0);
    EXPECT_EQ(xfintab, x);
    EXPECT_EQ(yfintab, y);
    EXPECT_EQ(highval, 30);
}

}  // namespace
