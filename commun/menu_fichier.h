// The file menus of both editions: the screen, the name prompt and the key
// loop around the save and the read. The editions differ in the captions of
// their caps, in how a name is settled before each transfer (a prompt, or a
// directory browser) and in what a read must set up afterwards.
#pragma once

#include <span>

#include "commun/menu.h"
#include "donnees/fichier.h"

struct menu_fichier {
    // Captions of the F1, F2 and F3 caps; the caps of keys that do nothing
    // here. All stand on line 19, their captions on line 22.
    texte_ecran sauver, lire, nom;
    std::span<const cap_menu> autres_caps;
    // Settle nomfichier before a save or a read. False: the user gave up,
    // nothing is transferred and the menu is drawn anew.
    bool (*nom_pour_sauver)();
    bool (*nom_pour_lire)();
    resultat_fichier (*lecture)();  // lecture_disc, or what wraps it
};

// Draws the menu and runs it until Escape, which returns with the normal
// cursor. F1 saves, F2 reads, F3 asks for a new name; other keys do nothing.
// A read refused for a file that exists gives nomfichier back its name
// from before the read.
void boucle_fichier(const menu_fichier& m);

// "Nom du fichier :" in a box drawn straight on the screen (it stays until
// the menu is drawn again); one word typed there, up to the screen's right
// edge (41 characters), replaces nomfichier. Returns with the cursor hidden.
void demande_nom();
