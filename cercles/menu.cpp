#include <array>

#include "cercles/cercles.h"
#include "commun/menu.h"
#include "donnees/donnees.h"
#include "toolkit/ecran/touches.h"

namespace {

constexpr std::array<ecran_menu, 3> ecrans = {{
    {touche_f1, choix_cercle_carre},
    {touche_f2, tri_valeur},
    {touche_f9, traitement_fichier},
}};

// The caps of the keys that act, then those drawn for F3, F4 and F10,
// which start nothing in this edition.
constexpr std::array<cap_menu, 7> caps = {{
    {8, "│F.1│"_cp, "SAISIE."},
    {16, "│F.2│"_cp, "  TRI  "},
    {56, "│F.9│"_cp, "FICHIER"},
    {72, "S-F10", " SORT. "},
    {24, "│F.3│"_cp, " GRAPH "},
    {32, "│F.4│"_cp, "CLASSES"},
    {64, "│F10│"_cp, " AIDE. "},
}};

constexpr menu_edition menu_cercles{"VORANDE TALVEN - Version 1.00", caps, ecrans, false};

}  // namespace

void menu_principal() { boucle_menu(menu_cercles); }

void reinitialise_cercles() {
    reinitialise_donnees();
    prend_disposition(25);
    constab25 = 1;
    constab50 = 1;
    reinitialise_menu();
}
