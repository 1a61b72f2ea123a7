// The main menu of both editions: title panel, spinner, key caps and the
// table of the screens their function keys start. Each edition describes
// its menu in a menu_edition and hands it to boucle_menu.
#pragma once

#include <cstdint>
#include <span>

#include "toolkit/ecran/console.h"

struct cap_menu {
    int colonne;  // left column of the cap, on line 21
    texte_ecran touche;
    texte_ecran legende;
};

struct ecran_menu {
    uint16_t code;  // whole key code: Shift-F1 or Ctrl-F1 start nothing
    void (*ecran)();
};

struct menu_edition {
    texte_ecran titre;
    std::span<const cap_menu> caps;
    std::span<const ecran_menu> ecrans;
    // The grid edition hides the cursor at every drawing; the circle
    // edition only when the menu starts, so that a screen that returns
    // with the cursor shown leaves it shown.
    bool cache_curseur_a_chaque_dessin;
};

extern uint16_t touche;  // last key read by the main menu
extern int16_t comp;     // spinner phase, 1–4 once it turns

// Draws the menu screen.
void dessine_menu(const menu_edition& m);

// Draws the menu, then turns the spinner and starts screens until
// Shift-F10.
[[noreturn]] void boucle_menu(const menu_edition& m);

// The menu as at program start: no key read, spinner before its first
// step, no popup open.
void reinitialise_menu();

// The end of the program: border black, screen cleared to light grey on
// black, normal cursor, status 1.
[[noreturn]] void sortie_programme();
