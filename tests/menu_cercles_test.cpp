/*
 * Plays key scripts on the main menu of the circle edition and checks the simulated console and
 * the global variables afterwards. Each lance starts the program anew and returns how the run
 * ended; its optional second argument is the time in milliseconds the run lasts. Scripts are
 * joined from single keys and typed text, and a key may carry the time at which it is pressed.
 * Screens are compared cell by cell with an earlier run, apart from the spinner where time makes
 * it differ.
 */
#include "scenario_cercles.h"
#include "toolkit/ecran/fenetres.h"

namespace {

TEST(MenuCercles, DrawsTheTitlePanelSpinnerBoxAndSevenCapsWithTheCursorHidden) {
    const issue_scenario issue = lance({});
    EXPECT_FALSE(issue.termine);
    verifie_menu_complet();
    EXPECT_EQ(console.forme_curseur, 0);
    EXPECT_EQ(console.bordure, noir);
}

TEST(MenuCercles, StartsWithThe25cmLayoutAndNeitherPictureDrawn) {
    lance({});
    EXPECT_EQ(varcercle, 25);
    EXPECT_EQ(valdepcol, 5);
    EXPECT_EQ(valdeplig, 2);
    EXPECT_EQ(pasdedep, 2);
    // 9 columns by 11 rows make the 99 circles of this layout.
    EXPECT_EQ(xfintab, 9);
    EXPECT_EQ(yfintab, 11);
    EXPECT_EQ(fincol, 43);
    EXPECT_EQ(finlig, 23);
    EXPECT_EQ(constab25, 1);
    EXPECT_EQ(constab50, 1);
    EXPECT_EQ(nomfichier[0], '\0');
}

TEST(MenuCercles, SpinnerTurnsOneStepEvery50ms) {
    // The first phase is drawn at time 0 and there are four of them, so at 200 ms the first one is
    // back.
    const char phases[] = {'/', '\xC4', '\\', '\xB3', '/'};
    for (int i = 0; i < 5; ++i) {
        lance({}, 50L * i);
        EXPECT_EQ(cellule_ecran(40, 17).car, static_cast<uint8_t>(phases[i])) << i * 50 << " ms";
        EXPECT_EQ(cellule_ecran(40, 17).attr, attr(blanc, bleu));
    }
}

TEST(MenuCercles, CapsWithoutAScreenAndOtherKeysDrawNothing) {
    lance({});
    const auto menu = console.cellules;
    const std::vector<uint16_t> ignorees = {touche_f3, touche_f4, touche_f10, touche_maj_f1, touche_ctrl_f1,
                                            touche_fonction_maj(9), touche_fonction_ctrl(10), touche_echap,
                                            touche_entree, touche_caractere('a'), touche_bas, 0x3B01};
    for (uint16_t t : ignorees) {
        const issue_scenario issue = lance({{t}, {t}});
        EXPECT_FALSE(issue.termine) << std::hex << t;
        auto vu = console.cellules;
        vu[16 * 80 + 39] = menu[16 * 80 + 39];  // the spinner cell
        EXPECT_EQ(vu, menu) << std::hex << t;
    }
}

TEST(MenuCercles, ShiftF10EndsWithTheBorderBlackAndStatusOne) {
    const issue_scenario issue = lance(une(touche_maj_f10));
    ASSERT_TRUE(issue.termine);
    EXPECT_EQ(issue.statut, 1);
    EXPECT_TRUE(texte_a(1, 1, std::string(80, ' ')));
    EXPECT_TRUE(couleurs_a(1, 25, 80, attr(gris_clair, noir)));
    EXPECT_EQ(console.forme_curseur, 2);
    EXPECT_EQ(console.bordure, noir);
    // F10 without Shift must not end the program.
    EXPECT_FALSE(lance(une(touche_f10)).termine);
}

// The border turns blue with the first data entry and stays blue in every
// screen until the end.
TEST(MenuCercles, BorderBlueFromTheFirstDataEntryUntilTheEnd) {
    lance(une(touche_f1));
    EXPECT_EQ(console.bordure, noir);
    // The first F1 opens the dialog, which leaves the border black; the second one, inside it,
    // starts the data entry.
    lance(script({une(touche_f1), une(touche_f1)}));
    EXPECT_EQ(console.bordure, bleu);
    lance(script({une(touche_f1), une(touche_f1), une(touche_echap), une(touche_f2), une(touche_echap),
                  une(touche_f9), une(touche_echap), une(touche_f1)}));
    EXPECT_EQ(console.bordure, bleu);
    const issue_scenario issue =
        lance(script({une(touche_f1), une(touche_f1), une(touche_echap), une(touche_maj_f10)}));
    ASSERT_TRUE(issue.termine);
    EXPECT_EQ(console.bordure, noir);
}

TEST(MenuCercles, TheDialogReturnsToAWholeMenuWithTheCursorHiddenAndTheSpinnerResumes) {
    // Three steps, then the dialog and back, then one more step.
    const issue_scenario issue = lance({{touche_f1, 120}, {touche_echap}}, 150);
    EXPECT_FALSE(issue.termine);
    verifie_menu_complet();
    EXPECT_EQ(comp, 4);
    EXPECT_EQ(cellule_ecran(40, 17).car, 0xB3);
    EXPECT_EQ(console.forme_curseur, 0);
    lance(script({une(touche_f1), une(touche_f1), tape("5"), une(touche_echap)}));
    verifie_menu_complet();
    EXPECT_EQ(console.forme_curseur, 0);
    EXPECT_EQ(fenetres.ouvertes, 0);
}

TEST(MenuCercles, ManyTripsBehaveLikeTheFirst) {
    lance(script({une(touche_f1), une(touche_echap)}));
    const auto une_fois = console.cellules;
    // Each round is appended to the previous ones, so that one run makes all the trips. Anything a
    // trip left behind would add up and show in the last screen.
    std::vector<touche_script> t;
    for (int i = 0; i < 20; ++i)
        t = script({t, une(touche_f1), une(touche_f2), une(touche_f3, 2), une(touche_echap, 2), une(touche_f1),
                    une(touche_f2), une(touche_echap)});
    lance(t);
    EXPECT_EQ(console.cellules, une_fois);
    EXPECT_EQ(varcercle, 25);
    EXPECT_EQ(fenetres.ouvertes, 0);
}

}  // namespace
