// vorande02 under key storms, from its main menu.
#include "scenario_grille.h"
#include "tempete.h"

namespace {

using namespace tempete;

// Passed to joue_scenario and endurance as the check to run during play; problems go through
// faute, so the test reads them afterwards from controle.
void verifie_grille(const console_sans_terminal& sortie) {
    compte_attente(sortie);
    verifie_console();
    verifie_repertoire();
    // Negative dimensions are accepted down to a limit: -99 passes, -100 is a fault.
    if (xfintab < -99 || xfintab > colonnes_max || yfintab < -99 || yfintab > lignes_max) faute("dimensions");
    if (highval < 0) faute("highval below 0");
    verifie_tableau(sortie.derniere_touche);
}

TEST(TempeteTouches, GridEditionStaysSaneKeyAfterKey) {
    repertoire_temporaire rep;
    ASSERT_TRUE(rep.pret());
    std::vector<famille> familles = familles_communes();
    familles.push_back({3, {touche_f3, touche_f4}});
    for (unsigned graine : graines({1u, 2u, 3u})) {
        reinitialise_grille();
        // Clears the previous seed's first fault and wait count, which would otherwise carry over
        // into this seed's expectations.
        controle = {};
        controle.repertoire = rep.chemin();
        // Must come after both resets: controle = {} would wipe the copy, and a copy taken before
        // reinitialise_grille could hold the last seed's counts.
        std::memcpy(controle.tableau_avant, tableau, sizeof tableau);
        const issue_scenario issue =
            joue_scenario(menu_principal, touches_au_hasard(familles, graine, 200000), 0, verifie_grille);
        EXPECT_FALSE(issue.termine) << pour_rejouer(graine);
        EXPECT_EQ(controle.premiere_faute, "") << pour_rejouer(graine);
        // Strictly more waits than the 200000 keys, so at least 200001.
        EXPECT_GT(controle.attentes, 200000) << pour_rejouer(graine);
        EXPECT_EQ(reste_du_repertoire(), "") << pour_rejouer(graine);
    }
}

}  // namespace

namespace {

// A million keys in runs that keep the counts and the file name.
TEST(Endurance, AMillionKeysAndTheMemoryDoesNotGrow) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "memory figures under AddressSanitizer are its own";
#endif
    std::vector<famille> familles = familles_communes();
    familles.push_back({3, {touche_f3, touche_f4}});
    reinitialise_grille();
    // Resets touche and comp alone; tableau and nomfichier are left as they stand.
    endurance(menu_principal, [] { touche = 0; comp = 0; }, familles, verifie_grille);
}

}  // namespace
