/*
 * Plays scripted keys into the entry screens of the 25 cm and 50 cm circle grids and checks what
 * they leave behind. A test builds a key script, runs it through saisie_25 or saisie_50, which
 * start from a table of zeros, or through reprend, which goes on with the counts as they stand.
 * The result is then read from two globals, console for the screen and the cursor, tableau for the
 * stored counts. Since a run replaces what the one before left there, a test reads what it needs
 * before starting the next. A count being typed reaches tableau when a key leaves its circle, so
 * many cases run twice, without and with that last key.
 */
#include "scenario_cercles.h"

namespace {

std::vector<touche_script> echap() { return une(touche_echap); }
std::vector<touche_script> bs(int n) { return une(touche_retour_arriere, n); }

// The geometry of a grid in screen columns and lines. origine serves for both x and y of the first
// circle, and decalage is how far the even lines are shifted to the right.
struct grille {
    const char* nom;
    issue_scenario (*saisie)(std::vector<touche_script>);
    int colonnes, lignes, origine, pas_colonne, pas_ligne, decalage;
};
constexpr grille g25{"25 cm", saisie_25, 9, 11, 3, 5, 2, 2};
constexpr grille g50{"50 cm", saisie_50, 5, 5, 5, 9, 4, 5};

struct position {
    int x, y;
    bool operator==(const position&) const = default;
};
std::ostream& operator<<(std::ostream& o, const position& p) { return o << "(" << p.x << "," << p.y << ")"; }

position cercle(const grille& g, int l, int c) {
    return {g.origine + (c - 1) * g.pas_colonne + (l % 2 == 0 ? g.decalage : 0), g.origine + (l - 1) * g.pas_ligne};
}
position curseur() { return {console.curx, console.cury}; }

// Where the keys leave the cursor on a grid of zeros, and which cell a 7
// typed there and stored with Escape lands in.
struct arrivee {
    position ecran;
    int ligne, colonne;
};
arrivee apres(const grille& g, const std::vector<touche_script>& t) {
    g.saisie(t);
    const position p = curseur();
    g.saisie(script({t, tape("7"), echap()}));
    for (int l = 1; l <= 11; ++l)
        for (int c = 1; c <= 9; ++c)
            if (tableau[l][c] == 7) return {p, l, c};
    return {p, 0, 0};
}

// The status line: the line number from column 10, the column number from
// column 25, white on blue.
void verifie_statut(const char* ligne, const char* colonne) {
    // The callers put a space after the number: it tells 1 from 11, and a number written by a move
    // ("1 ") from the one in the initial label (" 1").
    EXPECT_TRUE(texte_a(10, 25, ligne));
    EXPECT_TRUE(texte_a(25, 25, colonne));
    EXPECT_TRUE(couleurs_a(10, 25, 2, attr(blanc, bleu)));
    EXPECT_TRUE(couleurs_a(25, 25, 2, attr(blanc, bleu)));
}

TEST(SaisieCercles, TheScreenAroundTheGrid) {
    // No keys at all: what is checked is the screen as the entry opens.
    saisie_25({});
    EXPECT_EQ(cellule_ecran(80, 1).car, 0xB8);
    EXPECT_EQ(cellule_ecran(80, 25).car, 0xBE);
    EXPECT_TRUE(couleurs_a(53, 2, 27, attr(blanc, bleu)));
    EXPECT_TRUE(texte_a(61, 3, "vorande"));
    EXPECT_TRUE(texte_a(61, 4, " TALVEN."));
    EXPECT_TRUE(couleurs_a(61, 3, 7, attr(rouge_clair, bleu)));
    EXPECT_TRUE(couleurs_a(61, 4, 8, attr(rouge_clair, bleu)));
    const struct {
        int x, y;
        std::string_view texte;
        int couleur;
    } textes[] = {
        {55, 6, cp("Saisie des données dans"_cp), gris_clair},
        {55, 7, "la grille des cercles.", gris_clair},
        {54, 15, cp("Déplacement grille  :"_cp), gris_clair},
        {54, 18, cp("Déplacement tableau :"_cp), gris_clair},
        {56, 16, "   [CURSEUR]", blanc},
        {56, 19, "[CTRL][CURSEUR]", blanc},
        {2, 25, "Ligne :  1", blanc},
        {15, 25, "Colonne :  1", blanc},
    };
    for (const auto& t : textes) {
        EXPECT_TRUE(texte_a(t.x, t.y, t.texte));
        // The length serves as the number of screen columns, which holds because cp gives CP437,
        // one byte per character; in UTF-8 each accented letter would count twice.
        EXPECT_TRUE(couleurs_a(t.x, t.y, static_cast<int>(t.texte.size()), attr(t.couleur, bleu)));
    }
    EXPECT_EQ(cellule_ecran(12, 25).car, 0xCD);  // the frame between the labels
    verifie_caps(21, {{56, "\xB3" "ESC\xB3", " MENU."}, {64, "\xB3" "F10\xB3", " AIDE."}, {72, "S-F10", "SORTIE"}});
    EXPECT_EQ(console.bordure, bleu);
    EXPECT_EQ(curseur(), (position{3, 3}));
    EXPECT_EQ(console.forme_curseur, 2);
    saisie_50({});
    EXPECT_EQ(curseur(), (position{5, 5}));
    EXPECT_TRUE(texte_a(2, 25, "Ligne :  1"));
}

// Enter visits every circle in reading order and comes back to the first.
TEST(SaisieCercles, EnterWalksEveryCircleLineByLineAndBackToTheFirst) {
    for (const grille& g : {g25, g50}) {
        const int n = g.colonnes * g.lignes;
        for (int k = 0; k <= n; ++k) {
            g.saisie(une(touche_entree, k));
            const int l = k % n / g.colonnes + 1, c = k % n % g.colonnes + 1;
            ASSERT_EQ(curseur(), cercle(g, l, c)) << g.nom << ", " << k << " Enters";
            // Before the first Enter the status line still shows its initial labels, aligned
            // differently, so it is left out for k = 0.
            if (k > 0) verifie_statut((std::to_string(l) + " ").c_str(), (std::to_string(c) + " ").c_str());
        }
    }
    // The row ends named for the surveyors.
    saisie_25(une(touche_entree, 9));
    // Positions written out as numbers, so that they do not depend on the formula in cercle.
    EXPECT_EQ(curseur(), (position{5, 5}));
    saisie_25(une(touche_entree, 18));
    EXPECT_EQ(curseur(), (position{3, 7}));
    saisie_25(une(touche_entree, 99));
    EXPECT_EQ(curseur(), (position{3, 3}));
    verifie_statut("1 ", "1 ");
    saisie_50(une(touche_entree, 4));
    EXPECT_EQ(curseur(), (position{41, 5}));
    saisie_50(une(touche_entree, 5));
    EXPECT_EQ(curseur(), (position{10, 9}));
    saisie_50(une(touche_entree, 25));
    EXPECT_EQ(curseur(), (position{5, 5}));
}

TEST(SaisieCercles, EveryMoveAtEachEdgeAndInside) {
    const auto t = [](std::initializer_list<std::vector<touche_script>> m) { return script(m); };
    const auto k = [](uint16_t code, int fois = 1) { return une(code, fois); };
    const struct cas {
        const grille* g;
        std::vector<touche_script> touches;
        position ecran;
        int ligne, colonne;
        const char* statut_ligne;    // from column 10, or null: not written
        const char* statut_colonne;  // from column 25
    } cas_[] = {
        // 25 cm: first row, first column, the stagger.
        {&g25, k(touche_haut), {3, 3}, 1, 1, "1 ", nullptr},
        {&g25, k(touche_gauche), {3, 3}, 1, 1, nullptr, "1 "},
        {&g25, k(touche_bas), {5, 5}, 2, 1, "2 ", nullptr},
        {&g25, k(touche_bas, 2), {3, 7}, 3, 1, "3 ", nullptr},
        {&g25, t({k(touche_bas), k(touche_gauche)}), {5, 5}, 2, 1, "2 ", "1 "},
        {&g25, t({k(touche_bas), k(touche_haut)}), {3, 3}, 1, 1, "1 ", nullptr},
        {&g25, k(touche_droite), {8, 3}, 1, 2, nullptr, "2 "},
        {&g25, k(touche_droite, 8), {43, 3}, 1, 9, nullptr, "9 "},
        {&g25, k(touche_droite, 9), {43, 3}, 1, 9, nullptr, "9 "},
        {&g25, t({k(touche_droite, 8), k(touche_bas)}), {45, 5}, 2, 9, "2 ", "9 "},
        {&g25, t({k(touche_droite, 8), k(touche_bas), k(touche_droite)}), {45, 5}, 2, 9, "2 ", "9 "},
        {&g25, t({k(touche_droite, 8), k(touche_gauche, 8)}), {3, 3}, 1, 1, nullptr, "1 "},
        {&g25, t({k(touche_droite, 4), k(touche_haut)}), {23, 3}, 1, 5, "1 ", "5 "},
        {&g25, k(touche_bas, 10), {3, 23}, 11, 1, "11 ", nullptr},
        {&g25, k(touche_bas, 11), {3, 23}, 11, 1, "11 ", nullptr},
        {&g25, k(touche_fin), {43, 23}, 11, 9, "11 ", "9 "},
        {&g25, t({k(touche_fin), k(touche_bas)}), {43, 23}, 11, 9, "11 ", "9 "},
        {&g25, t({k(touche_fin), k(touche_droite)}), {43, 23}, 11, 9, "11 ", "9 "},
        {&g25, t({k(touche_fin), k(touche_haut)}), {45, 21}, 10, 9, "10 ", "9 "},
        {&g25, t({k(touche_fin), k(touche_debut)}), {3, 3}, 1, 1, "1 ", "1 "},
        {&g25, t({k(touche_bas, 3), k(touche_droite, 2), k(touche_entree, 7)}), {3, 11}, 5, 1, "5 ", "1 "},
        // 50 cm.
        {&g50, k(touche_haut), {5, 5}, 1, 1, "1 ", nullptr},
        {&g50, k(touche_gauche), {5, 5}, 1, 1, nullptr, "1 "},
        {&g50, k(touche_bas), {10, 9}, 2, 1, "2 ", nullptr},
        {&g50, t({k(touche_bas), k(touche_gauche)}), {10, 9}, 2, 1, "2 ", "1 "},
        {&g50, k(touche_droite, 4), {41, 5}, 1, 5, nullptr, "5 "},
        {&g50, k(touche_droite, 5), {41, 5}, 1, 5, nullptr, "5 "},
        {&g50, t({k(touche_droite, 4), k(touche_bas)}), {46, 9}, 2, 5, "2 ", "5 "},
        {&g50, t({k(touche_droite, 4), k(touche_bas), k(touche_droite)}), {46, 9}, 2, 5, "2 ", "5 "},
        {&g50, k(touche_bas, 5), {5, 21}, 5, 1, "5 ", nullptr},
        {&g50, k(touche_fin), {41, 21}, 5, 5, "5 ", "5 "},
        {&g50, t({k(touche_fin), k(touche_bas)}), {41, 21}, 5, 5, "5 ", "5 "},
        {&g50, t({k(touche_fin), k(touche_debut)}), {5, 5}, 1, 1, "1 ", "1 "},
    };
    for (const cas& c : cas_) {
        const arrivee a = apres(*c.g, c.touches);
        const std::string quoi = std::string(c.g->nom) + ", case at line " + std::to_string(c.ligne) + " column " +
                                 std::to_string(c.colonne);
        EXPECT_EQ(a.ecran, c.ecran) << quoi;
        EXPECT_EQ(a.ligne, c.ligne) << quoi;
        EXPECT_EQ(a.colonne, c.colonne) << quoi;
        // Played once more without Escape, since apres left the menu on the screen and the status
        // line has to be read in the entry screen.
        c.g->saisie(c.touches);
        // A status field not written keeps its label: "Ligne :  1".
        EXPECT_TRUE(texte_a(10, 25, c.statut_ligne ? c.statut_ligne : " 1")) << quoi;
        // " 1" is the end of the initial label: a move that wrote this field without need would
        // have left "1 " and be caught here.
        EXPECT_TRUE(texte_a(25, 25, c.statut_colonne ? c.statut_colonne : " 1")) << quoi;
    }
}

TEST(SaisieCercles, UpOnTheFirstRowLeavesTheCircleShowingItsOwnCount) {
    // The count is put in the table before the entry opens, and reprend keeps it. Column 5 begins
    // at x = 3 + 4 * 5 = 23; the cursor is at 24, after the loaded 4, whereas on a zero it stands
    // on the first column. The frame character after the four columns must be intact too.
    reinitialise_cercles();
    tableau[1][5] = 4;
    reprend(script({une(touche_f1), une(touche_f1), une(touche_droite, 4), une(touche_haut)}));
    EXPECT_EQ(curseur(), (position{24, 3}));
    EXPECT_TRUE(texte_a(23, 3, "4   \xBA"));
}

// Typing on the first circle of a grid of zeros, then what Enter stores
// and leaves shown.
TEST(SaisieCercles, TypingRefusingAndCorrecting) {
    const uint16_t e_aigu = 0x0082;
    // Three characters at most are taken, so 1234 gives 123. Letters, spaces and the function keys
    // listed leave the text as it is. Enter shows the circle again from the stored number: 007
    // becomes 7, 7.5 becomes 7, and a lone minus or an emptied circle stores 0 and shows blank.
    // The 0 shown at the start stays if nothing was typed, but a typed 0 turns blank.
    const struct cas {
        std::vector<touche_script> touches;
        const char* cercle;  // (3,3), four columns
        int16_t stocke;
        const char* apres_entree;  // the circle left, once Enter has moved on
    } cas_[] = {
        {{}, "0   ", 0, "0   "},
        {tape("5"), "5   ", 5, "5   "},
        {tape("1234"), "123 ", 123, "123 "},
        {tape("007"), "007 ", 7, "7   "},
        {tape("0"), "0   ", 0, "    "},
        {tape("-5"), "-5  ", -5, "-5  "},
        {tape("7.5"), "7.5 ", 7, "7   "},
        {tape("-"), "-   ", 0, "    "},
        {script({tape("a Z"), une(e_aigu), une(0x00E1), tape("3")}), "3   ", 3, "3   "},
        {script({tape("5"), une(touche_f2), une(touche_page_bas), une(0x7400), une(0x9100), une(touche_f10),
                 une(touche_tab)}),
         "5   ", 5, "5   "},
        {bs(1), "    ", 0, "    "},
        {script({tape("123"), bs(3)}), "    ", 0, "    "},
        {script({tape("123"), bs(1), tape("9")}), "129 ", 129, "129 "},
    };
    for (const cas& c : cas_) {
        saisie_25(c.touches);
        EXPECT_TRUE(texte_a(3, 3, c.cercle)) << c.cercle;
        EXPECT_EQ(tableau[1][1], 0) << "typing alone stores nothing";
        // A fresh run from zeros with Enter added. The cursor is then on the second circle, but
        // the text is still read at the first.
        saisie_25(script({c.touches, une(touche_entree)}));
        EXPECT_EQ(tableau[1][1], c.stocke) << c.cercle;
        EXPECT_TRUE(texte_a(3, 3, c.apres_entree)) << c.cercle;
    }
}

// Every move stores the circle's text, and leaves it shown as typed.
TEST(SaisieCercles, EveryWayOutOfACircleStoresItsText) {
    // Enter would show 7 here; these keys store the same 7 but leave 007 on the screen. Escape is
    // left out of the screen check because the grid is no longer shown.
    for (uint16_t t : {touche_droite, touche_bas, touche_fin, touche_echap}) {
        saisie_25(script({tape("007"), une(t)}));
        EXPECT_EQ(tableau[1][1], 7) << std::hex << t;
        if (t != touche_echap) {
            EXPECT_TRUE(texte_a(3, 3, "007 ")) << std::hex << t;
        }
    }
    for (uint16_t t : {touche_gauche, touche_haut, touche_debut}) {
        saisie_25(script({une(touche_fin), tape("42"), une(t)}));
        EXPECT_EQ(tableau[11][9], 42) << std::hex << t;
    }
    // Back to a circle: its stored count is loaded for editing.
    saisie_25(script({tape("42"), une(touche_droite), une(touche_gauche), bs(1), une(touche_entree)}));
    EXPECT_EQ(tableau[1][1], 4);
}

// The lowest int16_t takes six characters, more than the three that typing allows. Three
// backspaces leave "-32", still full, so the 1 is refused; four leave "-3", which takes the 1 and
// refuses the 2, giving -31. The expected texts are six columns wide to check that the deleted
// characters are blanked.
TEST(SaisieCercles, AWideLoadedCountTakesNoMoreCharactersUntilShortenedToTwo) {
    const struct cas {
        std::vector<touche_script> touches;
        const char* cercle;
        int16_t stocke;
    } cas_[] = {
        {{}, "-32768", -32768},
        {tape("1"), "-32768", -32768},
        {script({bs(3), tape("1")}), "-32   ", -32},
        {script({bs(4), tape("12")}), "-31   ", -31},
    };
    for (const cas& c : cas_) {
        reinitialise_cercles();
        tableau[1][1] = -32768;
        // This run does not leave the circle, so the table still holds -32768 when the next one
        // loads it again.
        reprend(script({une(touche_f1), une(touche_f1), c.touches}));
        EXPECT_TRUE(texte_a(3, 3, c.cercle)) << c.cercle;
        reprend(script({une(touche_f1), une(touche_f1), c.touches, une(touche_droite)}));
        EXPECT_EQ(tableau[1][1], c.stocke) << c.cercle;
    }
}

TEST(SaisieCercles, EscapeStoresAndTheNextEntryStartsOnTheFirstCircleWithTheCountsShown) {
    // Line 3, column 2.
    saisie_25(script({une(touche_bas, 2), une(touche_droite), tape("8"), echap()}));
    EXPECT_EQ(tableau[3][2], 8);
    verifie_menu_complet();
    EXPECT_EQ(console.forme_curseur, 0);
    reprend(script({une(touche_f1), une(touche_f1)}));
    EXPECT_EQ(curseur(), (position{3, 3}));
    EXPECT_TRUE(texte_a(8, 7, "8   \xBA"));
    EXPECT_TRUE(texte_a(2, 25, "Ligne :  1"));
}

TEST(SaisieCercles, ShiftF10EndsTheProgramAtOnceWithoutStoring) {
    const issue_scenario issue = saisie_25(script({tape("6"), une(touche_maj_f10)}));
    ASSERT_TRUE(issue.termine);
    EXPECT_EQ(issue.statut, 1);
    EXPECT_EQ(tableau[1][1], 0);
    EXPECT_EQ(console.bordure, noir);
    EXPECT_EQ(console.forme_curseur, 2);
    EXPECT_TRUE(texte_a(1, 12, std::string(80, ' ')));
    EXPECT_TRUE(couleurs_a(1, 12, 80, attr(gris_clair, noir)));
}

}  // namespace
