// The distribution list as the circle edition calls it: another frame,
// help lines instead of cursor caps, the Escape cap outside the frame.
#include "commun/liste_effectifs.h"
#include "donnees/donnees.h"
#include "outils_ecran.h"
#include "toolkit/ecran/fenetres.h"
#include "toolkit/terminal/sans_terminal.h"
#include "toolkit/ecran/touches.h"

namespace {

void lignes_aide() {
    textcolor(blanc);
    textbackground(bleu);
    ecrit_a(20, 21, "            Deplacements");
    ecrit_a(20, 22, "  [Fleche HAUT] - [PgUp] - [DEBUT]");
    ecrit_a(20, 23, "  [Fleche BAS.] - [PgDn] - [FIN]");
}

constexpr decor_liste decor_cercles{24, lignes_aide, 65, 20};

void liste() { liste_effectifs(decor_cercles); }

// The start layout has 9 columns by 11 rows, so all 99 cells count for the value 0. No higher
// value exists, and the second row must be blank.
TEST(ListeEffectifsCercles, StartLayoutShowsNinetyNineCirclesForZero) {
    reinitialise_donnees();
    joue_scenario(liste, {});
    EXPECT_TRUE(texte_a(26, 7, " 99......."));
    EXPECT_TRUE(texte_a(39, 7, ".....0   "));
    EXPECT_TRUE(texte_a(26, 8, "          "));
    EXPECT_EQ(cellule_ecran(56, 24).car, 0xBE);
    EXPECT_EQ(cellule_ecran(56, 25).attr, attr(blanc, noir));
    EXPECT_TRUE(texte_a(20, 22, "  [Fleche HAUT] - [PgUp] - [DEBUT]"));
    EXPECT_TRUE(texte_a(65, 21, "\xB3" "ESC\xB3"));
    EXPECT_TRUE(texte_a(64, 23, " MENU. "));
    EXPECT_EQ(console.forme_curseur, 0);
}

TEST(ListeEffectifsCercles, ScrollsLikeTheGridEditionAndLeavesWithTheCursorShown) {
    reinitialise_donnees();
    // Values 0 to 30 over the 99 circles: highval 30.
    for (int i = 0; i < 31; ++i) tableau[1 + i / 9][1 + i % 9] = static_cast<int16_t>(i);
    // End starts the list at 30 - 11 = 19, and Page Up goes back twelve rows to 19 - 12 = 7, so
    // the lines hold 7 to 18.
    joue_scenario(liste, touches({touche_fin, touche_page_haut}));
    EXPECT_TRUE(texte_a(39, 7, ".....7   "));
    EXPECT_TRUE(texte_a(39, 18, ".....18   "));
    EXPECT_TRUE(texte_a(26, 7, " 1........"));
    joue_scenario(liste, touches({touche_echap}));
    EXPECT_EQ(console.forme_curseur, 2);
    EXPECT_EQ(highval, 30);
}

}  // namespace
