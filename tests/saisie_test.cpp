/*
 * Plays scripted keys through the table entry screens, then checks the screen cells, the cursor
 * and the globals xfintab, yfintab and tableau as the run left them. A run started with lance
 * resets the data, so F1 at the menu opens the dimension dialog. dans_la_grille and edite set a
 * size first and start with reprend, which keeps the data, so F1 lands on the first cell. A longer
 * case replays its opening keys from the menu instead of continuing the previous run. Tests that
 * call reprend directly rely on what the run before them left in the globals.
 */
#include <array>
#include <string>

#include "scenario_grille.h"
#include "toolkit/ecran/fenetres.h"

namespace {

using ecran = decltype(console.cellules);

// F1 depends on where it is pressed: it opens the entry from the menu, asks for a purge inside the
// entry or its dialog, and confirms the purge when its window is open.
std::vector<touche_script> f1() { return touches({touche_f1}); }
std::vector<touche_script> echap() { return touches({touche_echap}); }
// n must not be negative, since the cast to size_t would turn it into a huge count.
std::vector<touche_script> bs(int n) { return std::vector<touche_script>(static_cast<std::size_t>(n), {touche_retour_arriere}); }

// F1 from the menu with a 12 × 10 table already dimensioned.
issue_scenario dans_la_grille(std::vector<touche_script> t) {
    // The reset has to come before the sizes, which it would otherwise clear. For the same reason
    // the run starts with reprend: lance would reset again and F1 would open the dimension dialog.
    reinitialise_grille();
    xfintab = 12;
    yfintab = 10;
    return reprend(script({f1(), t}));
}

// The column number is shown at two places and so is the line number, each padded to three
// columns, so 12 must read "12 " with no digit left from a wider number. Numbers may have at most
// three digits: with four, 3 - size() wraps as an unsigned value and building the string throws.
void verifie_position(int colonne, int ligne) {
    const std::string c = std::to_string(colonne), l = std::to_string(ligne);
    EXPECT_TRUE(texte_a(38, 10, c + std::string(3 - c.size(), ' ')));
    EXPECT_TRUE(texte_a(14, 7, c + std::string(3 - c.size(), ' ')));
    EXPECT_TRUE(texte_a(20, 16, l + std::string(3 - l.size(), ' ')));
    EXPECT_TRUE(texte_a(4, 10, l + std::string(3 - l.size(), ' ')));
    EXPECT_TRUE(couleurs_a(38, 10, 3, attr(bleu_clair, noir)));
}

TEST(Saisie, TheBackgroundAndTheDiagram) {
    dans_la_grille({});
    // 0xD5 and 0xBE are the CP437 corners ╒ and ╛, so two opposite cells are enough to pin the
    // frame to the full 80 × 25 screen.
    EXPECT_EQ(cellule_ecran(1, 1).car, 0xD5);
    EXPECT_EQ(cellule_ecran(80, 25).car, 0xBE);
    EXPECT_TRUE(texte_a(61, 3, "VORANDE"));
    EXPECT_TRUE(texte_a(61, 4, " TALVEN."));
    EXPECT_TRUE(texte_a(52, 12, "Nombre de colonnes : 12"));
    EXPECT_TRUE(texte_a(52, 13, "Nombre de lignes   : 10"));
    EXPECT_TRUE(couleurs_a(52, 12, 23, attr(blanc, bleu)));
    EXPECT_TRUE(texte_a(55, 6, cp("Saisie des données dans"_cp)));
    EXPECT_TRUE(couleurs_a(55, 7, 22, attr(gris_clair, bleu)));
    // The literal is split after \xB3 because the F that follows is a hexadecimal digit and would
    // be read as part of the escape.
    EXPECT_TRUE(texte_a(56, 21, "\xB3" "F.1\xB3"));
    EXPECT_TRUE(texte_a(55, 23, " PURGE "));
    EXPECT_TRUE(texte_a(63, 23, " MENU. "));
    EXPECT_TRUE(texte_a(71, 23, "VALIDE."));
    EXPECT_TRUE(couleurs_a(3, 3, 1, attr(bleu_clair, noir)));
    EXPECT_EQ(cellule_ecran(50, 23).car, 0xBE);
    // The diagram whole, white on black, with what the walk writes on it at
    // the first cell: the labels, the four numbers, the blanked count field.
    constexpr texte_ecran lignes[15] = {
        "                       ┌─────────────────────┐"_cp,
        "                       │                     │"_cp,
        "    ┌─┬─┬─┬┴┬─┬─┬─┐    │                     │"_cp,
        "    ├─┼─┼─╬═╬─┼─┼─┤    │                     │"_cp,
        "   ─┼─┼─┼─╬═╬─┼─┼─┤    │                     │"_cp,
        "    └─┴─┴─┴─┴─┴─┴─┘    │                     │"_cp,
        "┌──────────────────────┼─────────────────────┤"_cp,
        "│                      │     ║         ║     │"_cp,
        "│                      │═════╬═════════╬═════│"_cp,
        "│                      │     ║         ║     │"_cp,
        "│                      │     ║         ║     │"_cp,
        "│                      │     ║         ║     │"_cp,
        "│                      │═════╬═════════╬═════│"_cp,
        "│                      │     ║         ║     │"_cp,
        "└──────────────────────┴─────────────────────┘"_cp,
    };
    // Indexed directly by screen row, so entries 0 to 5 and 21 to 25 stay empty and the fifteen
    // lines land on rows 6 to 20.
    std::array<std::string, 26> attendu{};
    for (int i = 0; i < 15; ++i) attendu[static_cast<std::size_t>(6 + i)] = lignes[i].c_str();
    // The diagram starts in screen column 4, hence x - 4: column 38 is offset 34. Replacing as
    // many bytes as the text has keeps the line length, which works because CP437 uses one byte
    // per cell.
    const auto pose = [&](int x, int y, std::string_view t) { attendu[static_cast<std::size_t>(y)].replace(static_cast<std::size_t>(x - 4), t.size(), t); };
    pose(35, 8, "COLONNE");
    pose(8, 16, "LIGNE");
    pose(38, 10, "1  ");
    pose(14, 7, "1  ");
    pose(20, 16, "1  ");
    pose(4, 10, "1  ");
    pose(37, 16, "      ");
    for (int y = 6; y <= 20; ++y) {
        EXPECT_TRUE(texte_a(4, y, attendu[static_cast<std::size_t>(y)]));
        for (int x = 4; x < 50; ++x) {
            // These are the same seven places that pose filled above, with the same widths. The
            // blank count field is among them: its spaces carry the label colour too, so text and
            // colour must be changed together.
            const bool marque = (y == 8 && x >= 35 && x < 42) || (y == 16 && x >= 8 && x < 13) ||
                                (y == 10 && x >= 38 && x < 41) || (y == 7 && x >= 14 && x < 17) ||
                                (y == 16 && x >= 20 && x < 23) || (y == 10 && x >= 4 && x < 7) ||
                                (y == 16 && x >= 37 && x < 43);
            EXPECT_EQ(cellule_ecran(x, y).attr, marque ? attr(bleu_clair, noir) : attr(blanc, noir)) << x << "," << y;
        }
    }
    verifie_position(1, 1);
    EXPECT_EQ(console.curx, 37);
    EXPECT_EQ(console.cury, 16);
    EXPECT_EQ(console.forme_curseur, 2);
}

TEST(Saisie, FirstVisitAsksForTheDimensions) {
    lance(f1());
    EXPECT_TRUE(texte_a(28, 12, "CHOIX DU NOMBRE DE COLONNE"));
    EXPECT_TRUE(texte_a(30, 13, "ET DE LIGNE DU TABLEAU."));
    EXPECT_TRUE(texte_a(25, 15, "Nombre de colonnes (MAX = 100):"));
    EXPECT_TRUE(texte_a(25, 17, "Nombre de lignes   (MAX = 200):"));
    EXPECT_TRUE(couleurs_a(25, 17, 31, attr(blanc, noir)));
    EXPECT_EQ(cellule_ecran(20, 11).car, 0xD5);
    EXPECT_EQ(cellule_ecran(60, 24).car, 0xBE);
    EXPECT_TRUE(texte_a(32, 22, " MENU. "));
    EXPECT_TRUE(texte_a(40, 22, "VALIDE."));
    EXPECT_TRUE(texte_a(56, 15, "   "));
    // The cursor waits right after the 31-character label that starts in column 25: 25 + 31 = 56.
    EXPECT_EQ(console.curx, 56);
    EXPECT_EQ(console.cury, 15);

    lance(script({f1(), tape("12\r")}));
    EXPECT_TRUE(texte_a(56, 15, "12 "));
    EXPECT_EQ(console.cury, 17);
    EXPECT_EQ(xfintab, 12);
}

TEST(Saisie, DimensionsTakenCloseTheDialogAndTheWalkCoversEveryCell) {
    std::vector<touche_script> t = script({f1(), tape("12\r10\r")});
    lance(t);
    EXPECT_EQ(xfintab, 12);
    EXPECT_EQ(yfintab, 10);
    // Cell (0, 0) lies outside the table and serves as the dialog's scratch cell. It must be back
    // to zero once both sizes are taken.
    EXPECT_EQ(tableau[0][0], 0);
    EXPECT_TRUE(texte_a(52, 12, "Nombre de colonnes : 12"));
    EXPECT_TRUE(texte_a(52, 13, "Nombre de lignes   : 10"));
    EXPECT_TRUE(texte_a(51, 15, std::string(10, ' ')));  // the dialog is gone
    EXPECT_TRUE(couleurs_a(51, 15, 10, attr(blanc, bleu)));
    verifie_position(1, 1);

    // One count per cell, line by line: cell (l, c) gets (l * 7 + c) % 10.
    for (int l = 1; l <= 10; ++l)
        for (int c = 1; c <= 12; ++c) t = script({t, tape(std::to_string((l * 7 + c) % 10) + "\r")});
    const issue_scenario issue = lance(t);
    EXPECT_FALSE(issue.termine);
    verifie_menu_complet();
    for (int l = 1; l <= 10; ++l)
        for (int c = 1; c <= 12; ++c) EXPECT_EQ(tableau[l][c], (l * 7 + c) % 10) << l << "," << c;
    // The neighbours just past the last column and the last line must still be zero, which shows
    // that the walk kept to the 12 × 10 table.
    EXPECT_EQ(tableau[1][13], 0);
    EXPECT_EQ(tableau[11][1], 0);
}

TEST(Saisie, DimensionsAboveTheLimitAreAskedAgain) {
    lance(script({f1(), tape("150\r")}));
    // A refused number stays in the field with the cursor behind it, at 56 + 3 = 59, and nothing
    // reaches xfintab.
    EXPECT_TRUE(texte_a(56, 15, "150"));
    EXPECT_EQ(console.curx, 59);
    EXPECT_EQ(console.cury, 15);
    EXPECT_EQ(xfintab, 0);

    // The three backspaces are needed because the refused digits are still there. 100 and 200 are
    // the limits themselves and are accepted, while 201 is refused.
    lance(script({f1(), tape("150\r"), bs(3), tape("100\r201\r"), bs(3), tape("200\r")}));
    EXPECT_EQ(xfintab, 100);
    EXPECT_EQ(yfintab, 200);
    verifie_position(1, 1);
}

TEST(Saisie, ColumnLabelGoesBackFrom12To1OnTheNextLine) {
    std::vector<touche_script> t;
    for (int i = 0; i < 11; ++i) t = script({t, entree()});
    dans_la_grille(t);
    verifie_position(12, 1);
    dans_la_grille(script({t, entree()}));
    verifie_position(1, 2);
}

TEST(Saisie, EscapeMidWalkKeepsTheCountAndTheNextVisitStartsAtTheFirstCell) {
    std::vector<touche_script> t;
    for (int i = 0; i < 2 * 12 + 3; ++i) t = script({t, entree()});
    dans_la_grille(script({touches({touche_caractere('4')}), t, tape("9"), echap()}));
    verifie_menu_complet();
    EXPECT_EQ(tableau[3][4], 9);
    EXPECT_EQ(tableau[1][1], 4);
    reprend(f1());
    verifie_position(1, 1);
    EXPECT_TRUE(texte_a(37, 16, "4     "));
    EXPECT_TRUE(couleurs_a(51, 15, 10, attr(blanc, bleu)));  // no dialog
}

TEST(Saisie, EscapeInTheColumnsFieldKeepsTheTypedValueForTheNextDialog) {
    lance(script({f1(), tape("50"), echap()}));
    verifie_menu_complet();
    EXPECT_EQ(fenetres.ouvertes, 0);  // the abandoned dialog holds no save area
    EXPECT_EQ(xfintab, 0);
    // Escape puts the typed 50 in the scratch cell but not in xfintab, so the next visit still
    // opens the dialog, now with 50 already in its field.
    EXPECT_EQ(tableau[0][0], 50);
    reprend(f1());
    EXPECT_TRUE(texte_a(56, 15, "50 "));
    EXPECT_EQ(console.curx, 58);
}

TEST(Saisie, ATableWithoutCellsAsksForTheDimensionsAgain) {
    lance(script({f1(), tape("12\r"), echap()}));
    EXPECT_EQ(xfintab, 12);
    EXPECT_EQ(yfintab, 0);
    reprend(f1());
    EXPECT_TRUE(texte_a(25, 15, "Nombre de colonnes (MAX = 100):"));
    // Zero is accepted as a size, unlike a number above the limit. The walk then has no cell to
    // visit, and the next F1 asks for the sizes again.
    lance(script({f1(), tape("0\r5\r")}));
    verifie_menu_complet();  // no cells: straight back to the menu
    reprend(f1());
    EXPECT_TRUE(texte_a(25, 15, "Nombre de colonnes (MAX = 100):"));
}

// The editor on the first cell of a 12 × 10 table holding `valeur`.
void edite(int16_t valeur, std::vector<touche_script> t) {
    reinitialise_grille();
    xfintab = 12;
    yfintab = 10;
    tableau[1][1] = valeur;
    reprend(script({f1(), t}));
}

TEST(EditeurCellule, TypingRefusingAndCorrecting) {
    struct cas {
        int16_t avant;
        std::vector<touche_script> touches;
        const char* champ;  // (37,16), six columns
        int16_t stocke;     // after Enter
    };
    const uint16_t e_aigu = 0x0082;
    // Typing stops at three characters, so 42 followed by 71 gives 427. A stored value may still
    // show wider: -32768 fills all six columns and refuses a further digit, and after four
    // backspaces "-3" takes the 1 but not the 2. Letters, spaces and accented characters are
    // ignored, and extra backspaces on an empty field do nothing. Enter stores the leading whole
    // number, so "1.5" gives 1 and "+!~" gives 0.
    const cas cas_[] = {
        {0, {}, "      ", 0},
        {42, {}, "42    ", 42},
        {42, tape("7"), "427   ", 427},
        {42, tape("71"), "427   ", 427},
        {42, script({tape("7"), bs(3)}), "      ", 0},
        {42, script({tape("7"), bs(5)}), "      ", 0},
        {0, tape("007"), "007   ", 7},
        {0, tape("-5"), "-5    ", -5},
        {0, tape("1.5"), "1.5   ", 1},
        {0, tape("."), ".     ", 0},
        {0, tape("-"), "-     ", 0},
        {0, tape("+!~"), "+!~   ", 0},
        {0, script({tape("5"), touches({touche_bas, touche_f2, touche_haut, touche_tab})}), "5     ", 5},
        {0, script({tape("aZ "), touches({e_aigu, 0x00E1}), tape("8")}), "8     ", 8},
        {-32768, {}, "-32768", -32768},
        {-32768, tape("1"), "-32768", -32768},
        {-32768, script({bs(4), tape("12")}), "-31   ", -31},
    };
    for (const cas& c : cas_) {
        edite(c.avant, c.touches);
        EXPECT_TRUE(texte_a(37, 16, c.champ)) << c.avant;
        EXPECT_TRUE(couleurs_a(37, 16, static_cast<int>(std::string_view(c.champ).find(' ')) % 7, attr(blanc, noir)));
        EXPECT_EQ(tableau[1][1], c.avant) << "typing alone writes nothing";
        edite(c.avant, script({c.touches, entree()}));
        EXPECT_EQ(tableau[1][1], c.stocke) << c.champ;
    }
}

TEST(EditeurCellule, EnterRewritesTheFieldAsStored) {
    edite(0, script({tape("007\r"), echap()}));
    reprend(f1());
    EXPECT_TRUE(texte_a(37, 16, "7     "));
    // The field of the cell just left, seen before the walk blanks it.
    reinitialise_grille();
    lance(script({f1(), tape("007\r")}));
    // The dialog moves on to the second field without blanking the first, so the rewritten number
    // stays visible: 007 became 7, and spaces cover the two old digits.
    EXPECT_TRUE(texte_a(56, 15, "7  "));
}

TEST(EditeurCellule, EscapeStoresTheTextAndShowsTheMenu) {
    // The typed digit is appended to the 3 already shown, so Escape stores 31.
    edite(3, script({tape("1"), echap()}));
    EXPECT_EQ(tableau[1][1], 31);
    verifie_menu_complet();
}

TEST(EditeurCellule, PurgeCancelledRestoresTheScreenAndTypingGoesOn) {
    edite(0, tape("4"));
    // The reference picture comes from the same keys without the purge, so the later comparison
    // covers every cell the window may have overwritten.
    const ecran avant = console.cellules;
    edite(0, script({tape("4"), f1()}));
    EXPECT_TRUE(texte_a(58, 14, "EFFACE LE TABLEAU"));
    EXPECT_TRUE(texte_a(57, 16, cp("Toutes les données"_cp)));
    EXPECT_TRUE(texte_a(57, 17, cp("vont être écrasées"_cp)));
    EXPECT_TRUE(couleurs_a(57, 17, 18, attr(noir, cyan)));
    EXPECT_EQ(cellule_ecran(52, 13).car, 0xD5);
    EXPECT_EQ(cellule_ecran(52, 13).attr, attr(noir, cyan));
    EXPECT_TRUE(texte_a(58, 22, "  OUI  "));
    EXPECT_TRUE(texte_a(66, 22, "  NON  "));
    EXPECT_EQ(console.forme_curseur, 0);
    // x, Enter and F2 must all be ignored by the window. Had one of them closed it, the final
    // Escape would have left the entry and the menu would be on screen.
    edite(0, script({tape("4"), f1(), tape("x\r"), touches({touche_f2}), echap()}));
    EXPECT_EQ(console.cellules, avant);
    EXPECT_EQ(console.curx, 37);  // back at the field's start
    EXPECT_EQ(console.forme_curseur, 2);
    // The unsaved 4 survives the cancelled purge and the 2 goes behind it, although the cursor was
    // put back at the start of the field.
    edite(0, script({tape("4"), f1(), echap(), tape("2\r")}));
    EXPECT_EQ(tableau[1][1], 42);
}

TEST(EditeurCellule, PurgeConfirmedEmptiesTheTableAndTheNextVisitAsksForDimensions) {
    // The field reads 75 when the purge is confirmed. That text must be dropped with the table,
    // not stored on the way out.
    edite(7, script({tape("5"), f1(), f1()}));
    verifie_menu_complet();
    EXPECT_EQ(xfintab, 0);
    EXPECT_EQ(yfintab, 0);
    EXPECT_EQ(tableau[1][1], 0);
    reprend(f1());
    EXPECT_TRUE(texte_a(25, 15, "Nombre de colonnes (MAX = 100):"));
}

TEST(EditeurCellule, PurgeOverTheDimensionDialogRestoresTheDialog) {
    lance(script({f1(), tape("5")}));
    const ecran dialogue = console.cellules;
    lance(script({f1(), tape("5"), f1(), echap()}));
    EXPECT_EQ(console.cellules, dialogue);
    lance(script({f1(), tape("5"), f1(), echap(), tape("\r3\r")}));
    EXPECT_EQ(xfintab, 5);
    EXPECT_EQ(yfintab, 3);
    EXPECT_TRUE(couleurs_a(51, 15, 10, attr(blanc, bleu)));  // back on the data-entry screen
    verifie_position(1, 1);
    // The scratch cell holds 50 from a dialog left in its first field: the
    // purge confirmed over the next dialog clears it.
    lance(script({f1(), tape("50"), echap(), f1(), f1(), f1()}));
    verifie_menu_complet();
    EXPECT_EQ(tableau[0][0], 0);
    EXPECT_EQ(xfintab, 0);
}

TEST(Saisie, DimensionLinesLeaveNoDigitOfAnEarlierNumber) {
    // A dialog left half-way shows its first number; the next one is shorter.
    lance(script({f1(), tape("100\r"), echap(), f1(), tape("5\r3\r")}));
    // The two spaces after the 5 belong to the check: they cover the last digits of the 100 shown
    // earlier.
    EXPECT_TRUE(texte_a(52, 12, "Nombre de colonnes : 5  "));
    EXPECT_TRUE(texte_a(52, 13, "Nombre de lignes   : 3  "));
    lance(script({f1(), tape("-12\r"), echap(), f1(), tape("7\r3\r")}));
    EXPECT_TRUE(texte_a(52, 12, "Nombre de colonnes : 7  "));
    EXPECT_TRUE(couleurs_a(52, 12, 24, attr(blanc, bleu)));
}

TEST(EditeurCellule, AWideCountLeavesNoDigitBehindInTheNextCell) {
    reinitialise_grille();
    xfintab = 2;
    yfintab = 1;
    tableau[1][1] = -32768;
    tableau[1][2] = 5;
    // The first cell fills the six columns with -32768, so moving on to the 5 must clear five of
    // them.
    reprend(script({f1(), entree()}));
    EXPECT_TRUE(texte_a(37, 16, "5     "));
    // Column 43 is the first one after the field, which spans 37 to 42. The diagram's ║ must still
    // be there, so clearing may not run past the field.
    EXPECT_EQ(cellule_ecran(43, 16).car, 0xBA);
}

}  // namespace
