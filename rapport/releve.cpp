#include "rapport/releve.h"

#include <cstdio>
#include <cstring>


namespace {

constexpr unsigned char ctrl_z = 0x1A;  // DOS end of data, as the reader takes it

bool blanc(unsigned char o) { return o == ' ' || o == '\t' || o == '\r' || o == '\v' || o == '\f'; }

void echec_propre(int ligne, const char* texte, echec_lecture& e) {
    e.ligne = ligne;
    if (ligne > 0)
        std::snprintf(e.message, sizeof e.message, "Ligne %d : %s", ligne, texte);
    else
        std::snprintf(e.message, sizeof e.message, "%s", texte);
}

// Line (from 1) of the first non-blank byte, 0 if there is none.
int ligne_entete(const unsigned char* o, std::size_t n) {
    int ligne = 1;
    for (std::size_t i = 0; i < n && o[i] != ctrl_z; ++i) {
        if (o[i] == '\n')
            ++ligne;
        else if (!blanc(o[i]))
            return ligne;
    }
    return 0;
}

}  // namespace

entete reconnait_entete(const unsigned char* o, std::size_t n) {
    std::size_t i = 0;
    // Blank lines before the header carry nothing, as for the reader.
    while (i < n && o[i] != ctrl_z && (o[i] == '\n' || blanc(o[i]))) ++i;
    if (i == n || o[i] == ctrl_z) return entete::vide;
    // Count the numbers of that line; anything else there is no header.
    int nombres = 0;
    while (i < n && o[i] != '\n' && o[i] != ctrl_z) {
        if (blanc(o[i])) {
            ++i;
            continue;
        }
        if (o[i] == '-' || o[i] == '+') ++i;
        const std::size_t chiffres = i;
        while (i < n && o[i] >= '0' && o[i] <= '9') ++i;
        if (i == chiffres || (i < n && o[i] != '\n' && o[i] != ctrl_z && !blanc(o[i]))) return entete::inconnu;
        ++nombres;
    }
    return nombres == 1 ? entete::cercles : nombres == 2 ? entete::grille : entete::inconnu;
}

void refus_entete(entete quoi, const unsigned char* o, std::size_t n, echec_lecture& e) {
    if (quoi == entete::vide)
        echec_propre(0, "Fichier vide", e);
    else
        echec_propre(ligne_entete(o, n), "ni grille ni cercles", e);
}
