// What the data-entry screens of both editions show alike.
#pragma once

#include <cstdint>
#include <span>

#include "toolkit/ecran/console.h"

// The screen-wide blue frame, the product name in the top right corner
// (the editions write its first word each in their own way) and the two
// lines that say what the screen is for. Leaves light grey on blue.
void cadre_saisie(int couleur_nom, texte_ecran nom);

// A popup that asks a yes-or-no question: its texts, a cap for the yes
// key and one for Escape, the no.
struct texte_place {
    int x, y;
    texte_ecran texte;
};
struct question {
    int x1, y1, x2, y2;
    int fond_ouverture;  // background the popup is opened with
    int fond, encre;     // inside, and the frame and texts
    std::span<const texte_place> textes;
    int y_caps, x_oui, x_non;
    texte_ecran cap_oui;
    uint16_t touche_oui;
};

// Shows the question and waits for the yes key or Escape, every other key
// ignored; the popup is closed on both and what it covered comes back.
// True on yes.
bool demande(const question& q);
