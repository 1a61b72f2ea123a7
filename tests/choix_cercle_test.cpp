/*
 * Drives the circle dialog with scripted keys from the main menu and checks the screen, the layout
 * globals and the counts in tableau. F1 opens the dialog; there F2 switches between 25 and 50 cm,
 * F3 asks before emptying the table, F1 starts the data entry and Escape returns to the menu.
 * lance starts from fresh state, while reprend also begins at the menu but keeps the globals. A
 * test that needs counts therefore resets, calls remplit, then uses reprend.
 */
#include "scenario_cercles.h"
#include "toolkit/ecran/fenetres.h"

namespace {

// These one-key pieces let script() join whole sequences that read in the order the keys are
// pressed.
std::vector<touche_script> f1() { return une(touche_f1); }
std::vector<touche_script> f2() { return une(touche_f2); }
std::vector<touche_script> f3() { return une(touche_f3); }
std::vector<touche_script> echap() { return une(touche_echap); }

// A snapshot of the eight layout globals, so that one comparison covers them all. Its fields are
// filled by position, in actuelle() and in the constants below: reordering them here means
// reordering them there too.
struct valeurs_disposition {
    int varcercle, xfintab, yfintab, valdepcol, valdeplig, pasdedep, fincol, finlig;
    bool operator==(const valeurs_disposition&) const = default;
};
// Lets a failed comparison print both layouts; the 25 cm one reads "25 9x11 5/2/2 43,23".
std::ostream& operator<<(std::ostream& o, const valeurs_disposition& v) {
    return o << v.varcercle << " " << v.xfintab << "x" << v.yfintab << " " << v.valdepcol << "/" << v.valdeplig << "/"
             << v.pasdedep << " " << v.fincol << "," << v.finlig;
}
valeurs_disposition actuelle() { return {varcercle, xfintab, yfintab, valdepcol, valdeplig, pasdedep, fincol, finlig}; }
// The last two values are the screen position of the last circle. The first is at (3, 3), with
// circles 5 columns and 2 lines apart: 3 + 8 * 5 = 43 and 3 + 10 * 2 = 23.
constexpr valeurs_disposition disposition25{25, 9, 11, 5, 2, 2, 43, 23};
// From a first circle at (5, 5), 9 columns and 4 lines apart: 5 + 4 * 9 = 41 and 5 + 4 * 4 = 21.
constexpr valeurs_disposition disposition50{50, 5, 5, 9, 4, 5, 41, 21};

// The counts of the 25 cm grid: cell (l, c) holds l * 10 + c.
void remplit() {
    // Columns stop at 9, so no two cells share a count and a misplaced one shows; cell (11, 9)
    // holds 119.
    for (int l = 1; l <= 11; ++l)
        for (int c = 1; c <= 9; ++c) tableau[l][c] = static_cast<int16_t>(l * 10 + c);
}

TEST(ChoixCercle, TheDialogOverTheMenu) {
    lance(f1());
    EXPECT_EQ(cellule_ecran(10, 12).car, 0xD5);
    EXPECT_EQ(cellule_ecran(70, 22).car, 0xBE);
    EXPECT_EQ(cellule_ecran(10, 12).attr, attr(bleu, gris_clair));
    EXPECT_EQ(cellule_ecran(40, 13).attr >> 4, gris_clair);
    verifie_caps(15, {{22, "\xB3" "F.1\xB3", "SAISIE."}, {33, "\xB3" "F.2\xB3", "CERCLE\xED"},
                      {44, "\xB3" "F.3\xB3", "VIDANGE"}, {55, "\xB3" "ESC\xB3", " MENU. "}});
    EXPECT_TRUE(texte_a(12, 20, cp("Diamètre des cercles : 25 cm."_cp)));
    EXPECT_TRUE(couleurs_a(12, 20, 29, attr(noir, gris_clair)));
    // Drawn straight over the menu: the title panel stays above it.
    EXPECT_TRUE(texte_a(22, 10, "VORANDE TALVEN - Version 1.00"));
    EXPECT_TRUE(texte_a(39, 16, "   "));  // the spinner box is covered
    EXPECT_EQ(cellule_ecran(40, 17).car, ' ');
}

TEST(ChoixCercle, F2SwitchesTheDiameterWithItsWholeLayoutAndBack) {
    lance(script({f1(), f2()}));
    EXPECT_TRUE(texte_a(12, 20, cp("Diamètre des cercles : 50 cm."_cp)));
    // The number follows 23 characters of label, so it starts at column 12 + 23 = 35.
    EXPECT_TRUE(couleurs_a(35, 20, 2, attr(noir, gris_clair)));
    EXPECT_EQ(actuelle(), disposition50);
    // The run above ended on 50 cm. Two presses give 25 here only because lance starts again from
    // the default.
    lance(script({f1(), f2(), f2()}));
    EXPECT_TRUE(texte_a(12, 20, cp("Diamètre des cercles : 25 cm."_cp)));
    EXPECT_EQ(actuelle(), disposition25);
    // The counts are not touched, and the choice outlives the dialog.
    reinitialise_cercles();
    remplit();
    // Escape closes the dialog and the last F1 opens it anew, so the 50 cm checked below was kept
    // outside it.
    reprend(script({f1(), f2(), echap(), f1()}));
    EXPECT_EQ(actuelle(), disposition50);
    EXPECT_TRUE(texte_a(12, 20, cp("Diamètre des cercles : 50 cm."_cp)));
    EXPECT_EQ(tableau[11][9], 119);
    EXPECT_EQ(tableau[3][4], 34);
}

TEST(ChoixCercle, F2F3AndOtherKeysKeepTheDialogOpen) {
    lance(f1());
    const auto dialogue = console.cellules;
    // F2 twice comes back to 25 cm, and the Escape after F3 closes only the popup; the keys after
    // it change nothing.
    lance(script({f1(), f2(), f2(), f3(), echap(), une(touche_f4), une(touche_f9), une(touche_f10), tape("x\r"),
                  une(touche_haut)}));
    EXPECT_EQ(console.cellules, dialogue);
    // The dialog is on the screen and the count is zero: only the popup's window would show here
    // if left open.
    EXPECT_EQ(fenetres.ouvertes, 0);
}

TEST(ChoixCercle, ThePurgePopupAndItsNo) {
    reinitialise_cercles();
    remplit();
    reprend(f1());
    const auto dialogue = console.cellules;
    reprend(script({f1(), f3()}));
    EXPECT_EQ(cellule_ecran(20, 10).car, 0xD5);
    EXPECT_EQ(cellule_ecran(60, 19).car, 0xBE);
    EXPECT_EQ(cellule_ecran(20, 10).attr, attr(blanc, bleu));
    EXPECT_TRUE(texte_a(25, 12, "Effacement de toutes les valeurs"));
    EXPECT_TRUE(texte_a(25, 13, "   contenues dans le tableau."));
    EXPECT_TRUE(couleurs_a(25, 13, 29, attr(blanc, bleu)));
    EXPECT_TRUE(texte_a(30, 16, "\xB3" "F.3\xB3"));
    EXPECT_TRUE(texte_a(29, 18, "  OUI  "));
    EXPECT_TRUE(texte_a(45, 16, "\xB3" "ESC\xB3"));
    EXPECT_TRUE(texte_a(44, 18, "  NON  "));
    // Keys other than F3 and Escape are ignored; Escape changes nothing.
    reprend(script({f1(), f3(), f1(), f2(), tape("o\r"), echap()}));
    EXPECT_EQ(console.cellules, dialogue);
    // F2 was pressed while the popup was up; had it reached the dialog beneath, this would be 50.
    EXPECT_EQ(varcercle, 25);
    EXPECT_EQ(tableau[1][1], 11);
    EXPECT_EQ(tableau[11][9], 119);
}

TEST(ChoixCercle, PurgeWith25cmEmptiesTheWholeTable) {
    reinitialise_cercles();
    remplit();
    // Counts are used from index 1, so this cell lies outside the grid. Its clearing shows that
    // the purge covers the whole array, not just the 9 by 11 cells.
    tableau[0][0] = 5;
    reprend(script({f1(), f3(), f3()}));
    for (int l = 0; l < lignes_tableau; ++l)
        for (int c = 0; c < colonnes_tableau; ++c) EXPECT_EQ(tableau[l][c], 0) << l << "," << c;
    // The popup is gone and the dialog goes on.
    EXPECT_TRUE(texte_a(12, 20, cp("Diamètre des cercles : 25 cm."_cp)));
    EXPECT_EQ(fenetres.ouvertes, 0);
    reprend(script({f1(), f3(), f3(), f2()}));
    EXPECT_EQ(varcercle, 50);
}

TEST(ChoixCercle, PurgeWith50cmLeavesTheCountsOutsideItsFiveByFive) {
    reinitialise_cercles();
    remplit();
    reprend(script({f1(), f2(), f3(), f3()}));
    // Cell (5, 5) is emptied, while (5, 6) keeps 56 and (6, 1) keeps 61.
    for (int l = 1; l <= 11; ++l)
        for (int c = 1; c <= 9; ++c) EXPECT_EQ(tableau[l][c], l <= 5 && c <= 5 ? 0 : l * 10 + c) << l << "," << c;
    // The 25 cm grid still shows them.
    reprend(script({f1(), f2(), f1()}));
    // The previous run left 50 cm in place, so the single F2 switched back to 25 before F1 opened
    // the grid.
    EXPECT_EQ(varcercle, 25);
    EXPECT_TRUE(texte_a(3, 3, "0   \xBA"));
    // Column 7 stands at 3 + 6 * 5 = 33.
    EXPECT_TRUE(texte_a(33, 3, "17  \xBA"));   // line 1, column 7
    EXPECT_TRUE(texte_a(3, 23, "111 \xBA"));  // line 11, column 1
}

TEST(ChoixCercle, F1StartsTheDataEntryOnTheFirstCircleAndItsEndShowsTheMenu) {
    lance(script({f1(), f1()}));
    EXPECT_EQ(console.curx, 3);
    EXPECT_EQ(console.cury, 3);
    EXPECT_EQ(console.forme_curseur, 2);
    lance(script({f1(), f2(), f1()}));
    EXPECT_EQ(console.curx, 5);
    EXPECT_EQ(console.cury, 5);
    // The second F1 entered the data entry, so this Escape ends it and goes straight to the menu,
    // not back to the dialog.
    lance(script({f1(), f1(), echap()}));
    verifie_menu_complet();
    EXPECT_EQ(console.forme_curseur, 0);
    EXPECT_EQ(cellule_ecran(12, 20).attr >> 4, bleu);  // no dialog
}

}  // namespace
