// Writes N grid-edition count files of 100 x 200 counts with the edition's
// own writer, for the report's benchmark: genere_releves DIRECTORY N
// [libre]. The counts follow a mix of spreads so that every statistic has
// work. With "libre", the same tables as a person or another program may
// lay them out (one blank between counts, LF line ends), which the reader
// takes count by count.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include "donnees/donnees.h"
#include "donnees/fichier.h"

int main(int argc, char** argv) {
    const bool libre = argc == 4 && std::strcmp(argv[3], "libre") == 0;
    if (argc != 3 && !libre) {
        std::fprintf(stderr, "usage: genere_releves DIRECTORY N [libre]\n");
        return 2;
    }
    const int n = std::atoi(argv[2]);
    std::mt19937 hasard(2026);
    synchro_disque = false;
    xfintab = colonnes_max;
    yfintab = lignes_max;
    for (int i = 0; i < n; ++i) {
        // Poisson, clumped (negative binomial) or regular (binomial), in turn.
        std::poisson_distribution<int> poisson(1.0 + i % 7);
        std::negative_binomial_distribution<int> agregee(2, 0.4);
        std::binomial_distribution<int> reguliere(6, 0.5);
        for (int l = 1; l <= yfintab; ++l)
            for (int c = 1; c <= xfintab; ++c)
                tableau[l][c] = static_cast<int16_t>(i % 3 == 0   ? poisson(hasard)
                                                     : i % 3 == 1 ? agregee(hasard)
                                                                  : reguliere(hasard));
        std::snprintf(nomfichier, sizeof nomfichier, "%s/releve%05d.txt", argv[1], i);
        if (libre) {
            std::FILE* f = std::fopen(nomfichier, "w");
            if (f == nullptr) {
                std::perror(nomfichier);
                return 1;
            }
            std::fprintf(f, "%d %d\n", xfintab, yfintab);
            for (int l = 1; l <= yfintab; ++l)
                for (int c = 1; c <= xfintab; ++c) std::fprintf(f, c < xfintab ? "%d " : "%d\n", tableau[l][c]);
            if (std::fclose(f) != 0) {
                std::perror(nomfichier);
                return 1;
            }
            continue;
        }
        const resultat_fichier r = ecriture_disc();
        if (r.code != fichier_ok) {
            std::fprintf(stderr, "%s: %s\n", nomfichier, message_fichier(r));
            return 1;
        }
    }
    return 0;
}
