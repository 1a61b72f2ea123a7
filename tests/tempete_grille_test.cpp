// vorande02 under key storms, from its main menu.
#include "scenario_grille.h"
#include "tempete.h"

namespace {

using namespace tempete;

void verifie_grille(const console_sans_terminal& sortie) {
    ++controle.attentes;
    verifie_console();
    if (xfintab < -99 || xfintab > colonnes_max || yfintab < -99 || yfintab > lignes_max) faute("dimensions");
    if (highval < 0) faute("highval below 0");
    verifie_tableau(sortie.derniere_touche);
}

TEST(KeyStorm, GridEditionStaysSaneKeyAfterKey) {
    repertoire_temporaire rep;
    ASSERT_TRUE(rep.pret());
    std::vector<famille> familles = familles_communes();
    familles.push_back({3, {touche_f3, touche_f4}});
    for (unsigned graine : {1u, 2u, 3u}) {
        reinitialise_grille();
        controle = {};
        std::memcpy(controle.tableau_avant, tableau, sizeof tableau);
        const issue_scenario issue =
            joue_scenario(menu_principal, touches_au_hasard(familles, graine, 200000), 0, verifie_grille);
        EXPECT_FALSE(issue.termine) << "seed " << graine;
        EXPECT_EQ(controle.premiere_faute, "") << "seed " << graine << " (replay it with that seed)";
        EXPECT_GT(controle.attentes, 200000) << "seed " << graine;
    }
}

}  // namespace
