/*
 * Describes the main menu as constant tables and hands them to the shared loop boucle_menu. The
 * key captions and the key-to-screen pairs are separate lists, so changing a key means editing
 * both; S-F10 has a caption but no screen.
 */
#include <array>

#include "commun/menu.h"
#include "donnees/donnees.h"
#include "grille/grille.h"
#include "toolkit/ecran/touches.h"

namespace {

constexpr std::array<cap_menu, 6> caps = {{
    {8, "│F.1│"_cp, "SAISIE."},
    {16, "│F.2│"_cp, " TRIER "},
    {24, "│F.3│"_cp, " GRAPH "},
    {32, "│F.4│"_cp, "ATTRIB."},
    {64, "│F.9│"_cp, "FICHIER"},
    {72, "S-F10", "SORTIR."},
}};

constexpr std::array<ecran_menu, 5> ecrans = {{
    {touche_f1, saisie_tab},
    {touche_f2, tri_valeur},
    {touche_f3, courbe_graphique},
    {touche_f4, attrib},
    {touche_f9, traitement_fichier},
}};

constexpr menu_edition menu_grille{"VORANDE TALVEN - Version 0.20", caps, ecrans, true};

}  // namespace

void menu_principal() { boucle_menu(menu_grille); }

void reinitialise_grille() {
    reinitialise_menu();
    reinitialise_donnees();
}
