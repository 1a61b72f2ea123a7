/*
 * Turns counts into field text and back, and remembers the open editor's cell and buffer so that
 * other code can read or store a half-typed count.
 */
#include "commun/texte_compte.h"

#include <cstdio>
#include <cstdlib>

void texte_compte(int16_t valeur, char (&texte)[largeur_compte + 1]) {
    if (valeur == 0)
        texte[0] = '\0';
    else
        std::snprintf(texte, sizeof texte, "%d", valeur);
}

// Empty text gives 0, matching the empty field texte_compte makes of 0; 40000 would wrap to
// -25536.
int16_t valeur_texte(const char* texte) { return static_cast<int16_t>(std::atol(texte)); }

namespace {

int16_t* cellule_saisie = nullptr;
// Borrowed, not copied: later keystrokes show through it, so the buffer must outlive the note.
const char* texte_saisie = nullptr;

}  // namespace

void note_saisie(int16_t* cellule, const char* texte) {
    cellule_saisie = cellule;
    texte_saisie = texte;
}

bool saisie_en_cours(int16_t*& cellule, int16_t& valeur) {
    if (cellule_saisie == nullptr || texte_saisie == nullptr) return false;
    cellule = cellule_saisie;
    valeur = valeur_texte(texte_saisie);
    return true;
}

void range_saisie() {
    if (cellule_saisie != nullptr && texte_saisie != nullptr) *cellule_saisie = valeur_texte(texte_saisie);
}
