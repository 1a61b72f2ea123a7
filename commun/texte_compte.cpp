#include "commun/texte_compte.h"

#include <cstdio>
#include <cstdlib>

void texte_compte(int16_t valeur, char (&texte)[largeur_compte + 1]) {
    if (valeur == 0)
        texte[0] = '\0';
    else
        std::snprintf(texte, sizeof texte, "%d", valeur);
}

int16_t valeur_texte(const char* texte) { return static_cast<int16_t>(std::atol(texte)); }
