// Runs vorande10 headless from its main menu.
#pragma once

#include "cercles/cercles.h"
#include "donnees/donnees.h"
#include "outils_ecran.h"
#include "toolkit/terminal/sans_terminal.h"
#include "toolkit/ecran/touches.h"

// The CP437 bytes of a UTF-8 text.
inline std::string en_cp437(std::string_view utf8) {
    std::string s;
    for (std::size_t i = 0; i < utf8.size();)
        s += static_cast<char>(cp437::code_de(cp437::decode_utf8(utf8.data(), utf8.size(), i)));
    return s;
}

// From program start, or (reprise) keeping the count data, the layout and
// the grid pictures as they are.
inline issue_scenario lance(std::vector<touche_script> t, long arret_ms = 0, bool reprise = false) {
    if (reprise)
        reinitialise_menu();
    else
        reinitialise_cercles();
    return joue_scenario(menu_principal, std::move(t), arret_ms);
}

inline issue_scenario reprend(std::vector<touche_script> t, long arret_ms = 0) {
    return lance(std::move(t), arret_ms, true);
}

inline std::vector<touche_script> une(uint16_t code, int fois = 1) {
    return std::vector<touche_script>(static_cast<std::size_t>(fois), {code});
}

// The data entry of the 25 cm or the 50 cm grid, from program start.
inline issue_scenario saisie_25(std::vector<touche_script> t) {
    return lance(script({une(touche_f1), une(touche_f1), t}));
}
inline issue_scenario saisie_50(std::vector<touche_script> t) {
    return lance(script({une(touche_f1), une(touche_f2), une(touche_f1), t}));
}

// The whole main menu screen, as drawn after start or after a screen.
inline void verifie_menu_complet() {
    EXPECT_TRUE(texte_a(22, 10, "VORANDE TALVEN - Version 1.00"));
    EXPECT_EQ(cellule_ecran(10, 2).car, 0xD5);
    EXPECT_TRUE(texte_a(39, 16, "\xD5\xCD\xB8"));
    EXPECT_TRUE(texte_a(39, 18, "\xD4\xCD\xBE"));
    EXPECT_TRUE(couleurs_a(39, 16, 3, attr(magenta_clair, bleu)));
    verifie_caps(21, {{8, "\xB3" "F.1\xB3", "SAISIE."}, {16, "\xB3" "F.2\xB3", "  TRI  "}, {24, "\xB3" "F.3\xB3", " GRAPH "},
                      {32, "\xB3" "F.4\xB3", "CLASSES"}, {56, "\xB3" "F.9\xB3", "FICHIER"},
                      {64, "\xB3" "F10\xB3", " AIDE. "}, {72, "S-F10", " SORT. "}});
    for (int y = 21; y <= 24; ++y) {
        EXPECT_TRUE(texte_a(38, y, std::string(17, ' ')));
        for (int x = 38; x <= 54; ++x) EXPECT_EQ(cellule_ecran(x, y).attr >> 4, bleu) << x << "," << y;
    }
    EXPECT_EQ(cellule_ecran(1, 1).attr >> 4, bleu);
    EXPECT_EQ(cellule_ecran(80, 25).attr >> 4, bleu);
}
