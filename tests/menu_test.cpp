/*
 * Plays key scripts on the main menu of the grid edition and checks the simulated screen, the
 * cursor and the clock. Each lance is a fresh run, which ends when the script and the given time
 * are used up or when Shift-F10 leaves the program; the result tells which. The spinner advances
 * with the simulated clock, so the tests can name the phase expected at a given millisecond.
 */
#include "outils_ecran.h"
#include "scenario_grille.h"
#include "toolkit/ecran/fenetres.h"

namespace {

TEST(MenuPrincipal, DrawsTheTitlePanelSpinnerBoxAndSixCaps) {
    const issue_scenario issue = lance({});
    EXPECT_FALSE(issue.termine);
    verifie_menu_complet();
}

TEST(MenuPrincipal, SpinnerTurnsOneStepEvery50ms) {
    // Four phases, then the first two again: 200 and 250 ms show the wrap.
    const char phases[] = {'/', '\xC4', '\\', '\xB3', '/', '\xC4'};
    for (int i = 0; i < 6; ++i) {
        lance({}, 50L * i);
        EXPECT_EQ(cellule_ecran(40, 17).car, static_cast<uint8_t>(phases[i])) << i * 50 << " ms";
        EXPECT_EQ(cellule_ecran(40, 17).attr, attr(blanc, bleu));
    }
}

TEST(MenuPrincipal, KeysOutsideTheTableAreConsumedAndDrawNothing) {
    lance({});
    const auto menu = console.cellules;
    const std::vector<uint16_t> ignorees = {
        touche_maj_f1, touche_ctrl_f1, touche_alt_f1, touche_fonction(5), touche_fonction(6), touche_fonction(7),
        touche_fonction(8), touche_f10, touche_fonction_ctrl(10), touche_fonction_alt(10), touche_echap,
        touche_entree, touche_caractere('a'), touche_caractere('1'), touche_haut, 0x3B01};
    for (uint16_t t : ignorees) {
        // The key is pressed twice, so that one left unread would not go unnoticed.
        const issue_scenario issue = lance({{t}, {t}});
        EXPECT_FALSE(issue.termine) << std::hex << t;
        auto vu = console.cellules;
        vu[16 * 80 + 39] = menu[16 * 80 + 39];  // the spinner cell
        EXPECT_EQ(vu, menu) << std::hex << t;
    }
}

TEST(MenuPrincipal, ShiftF10ClearsToLightGreyOnBlackAndEndsWithStatusOne) {
    const issue_scenario issue = lance(touches({touche_maj_f10}));
    ASSERT_TRUE(issue.termine);
    EXPECT_EQ(issue.statut, 1);
    EXPECT_TRUE(texte_a(1, 1, std::string(80, ' ')));
    EXPECT_TRUE(texte_a(1, 25, std::string(80, ' ')));
    EXPECT_TRUE(couleurs_a(1, 13, 80, attr(gris_clair, noir)));
    EXPECT_EQ(console.forme_curseur, 2);
    // The text window must span the full width again at the end.
    EXPECT_EQ(console.gauche, 1);
    EXPECT_EQ(console.droite, 80);
}

TEST(MenuPrincipal, AKeyPressedDuringTheWaitIsHandledRightAfterIt) {
    const issue_scenario issue = lance({{touche_maj_f10, 120}});
    ASSERT_TRUE(issue.termine);
    // The key falls in the wait from 100 to 150 ms; it neither cuts the wait short nor costs
    // another one.
    EXPECT_EQ(issue.horloge_ms, 150);
}

TEST(MenuPrincipal, ScreensReturnToAFullMenuAndTheSpinnerResumes) {
    // Three steps, then a trip to every screen, each left with Escape, then
    // one more step.
    std::vector<touche_script> t;
    // All ten keys are due at 120 ms, so only the first is waited for. Three phases come before
    // the trips, and the fourth after them.
    for (uint16_t k : {touche_f2, touche_f3, touche_f4, touche_f9, touche_f2}) {
        t.push_back({k, 120});
        t.push_back({touche_echap, 120});
    }
    const issue_scenario issue = lance(t, 150);
    EXPECT_FALSE(issue.termine);
    verifie_menu_complet();
    EXPECT_EQ(comp, 4);
    EXPECT_EQ(cellule_ecran(40, 17).car, 0xB3);
    EXPECT_EQ(fenetres.ouvertes, 0);
}

}  // namespace
