// Runs vorande02 headless from its main menu.
#pragma once

#include "donnees/donnees.h"
#include "outils_ecran.h"
#include "grille/grille.h"
#include "toolkit/terminal/sans_terminal.h"
#include "toolkit/ecran/touches.h"

// From program start, or (reprise) keeping the count data as it is.
inline issue_scenario lance(std::vector<touche_script> t, long arret_ms = 0, bool reprise = false) {
    if (reprise) {
        touche = 0;
        comp = 0;
    } else {
        reinitialise_grille();
    }
    return joue_scenario(menu_principal, std::move(t), arret_ms);
}

inline issue_scenario reprend(std::vector<touche_script> t) { return lance(std::move(t), 0, true); }

inline std::vector<touche_script> entree() { return touches({touche_entree}); }

// The whole main menu screen, as drawn after start or after a screen.
inline void verifie_menu_complet() {
    EXPECT_TRUE(texte_a(22, 10, "VORANDE TALVEN - Version 0.20"));
    EXPECT_EQ(cellule_ecran(10, 2).car, 0xD5);
    EXPECT_TRUE(texte_a(39, 16, "\xD5\xCD\xB8"));
    EXPECT_TRUE(texte_a(39, 18, "\xD4\xCD\xBE"));
    EXPECT_TRUE(couleurs_a(39, 16, 3, attr(magenta_clair, bleu)));
    verifie_caps(21, {{8, "\xB3" "F.1\xB3", "SAISIE."}, {16, "\xB3" "F.2\xB3", " TRIER "}, {24, "\xB3" "F.3\xB3", " GRAPH "},
                      {32, "\xB3" "F.4\xB3", "ATTRIB."}, {64, "\xB3" "F.9\xB3", "FICHIER"}, {72, "S-F10", "SORTIR."}});
    for (int y = 21; y <= 24; ++y) {
        EXPECT_TRUE(texte_a(38, y, std::string(25, ' ')));
        EXPECT_EQ(cellule_ecran(38, y).attr >> 4, bleu);
        EXPECT_EQ(cellule_ecran(62, y).attr >> 4, bleu);
    }
    EXPECT_EQ(cellule_ecran(1, 1).attr >> 4, bleu);
    EXPECT_EQ(cellule_ecran(80, 25).attr >> 4, bleu);
    EXPECT_EQ(console.forme_curseur, 0);
}
