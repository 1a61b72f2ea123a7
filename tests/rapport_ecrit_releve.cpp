// Writes a count file with the edition's own writer, for the report's
// end-to-end test: ecrit_releve FILE [DIAMETER] COLUMNS LINES COUNT...
// (the diameter in the circle edition only), counts line by line.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "donnees/donnees.h"
#include "donnees/fichier.h"

int main(int argc, char** argv) {
    int i = 1;
    if (argc < 4) return 2;
    std::strncpy(nomfichier, argv[i++], taille_nomfichier - 1);
#if defined(VORANDE_CERCLES)
    varcercle = static_cast<int16_t>(std::atoi(argv[i++]));
#endif
    xfintab = static_cast<int16_t>(std::atoi(argv[i++]));
    yfintab = static_cast<int16_t>(std::atoi(argv[i++]));
    if (argc - i != xfintab * yfintab) return 2;
    for (int l = 1; l <= yfintab; ++l)
        for (int c = 1; c <= xfintab; ++c) tableau[l][c] = static_cast<int16_t>(std::atoi(argv[i++]));
    synchro_disque = false;
    const resultat_fichier r = ecriture_disc();
    if (r.code != fichier_ok) {
        std::fprintf(stderr, "%s\n", message_fichier(r));
        return 1;
    }
    return 0;
}
