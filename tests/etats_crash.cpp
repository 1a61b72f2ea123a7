// The count file's save and read, one edition, for the crash-state test
// (etats_crash.py), which traces a save and builds every state a kill or
// a power cut can leave.
//   etats_crash sauve FILE TABLE [sans-droits]   one save of table TABLE
//   etats_crash lit FILE...                      each file read: "ok HASH" or "echec TEXT"
// TABLE is "G,L[,N]": counts of pattern G, of six characters when L is 1
// (the file longer), of four or five when 0; in the grid edition, N lines
// (40 unless given, up to 200). sans-droits: as root, the
// save runs as uid 65534, who may write the file but not its directory.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "donnees/donnees.h"
#include "donnees/fichier.h"

namespace {

#if defined(VORANDE_CERCLES)
constexpr int16_t colonnes = 9, lignes = 11;
#else
constexpr int16_t colonnes = 100;
int16_t lignes = 40;  // a file of more than one write
#endif

void met_table(int g, bool long_) {
#if defined(VORANDE_CERCLES)
    varcercle = 25;
#endif
    xfintab = colonnes;
    yfintab = lignes;
    for (int l = 1; l <= lignes; ++l)
        for (int c = 1; c <= colonnes; ++c)
            tableau[l][c] = static_cast<int16_t>((l * (3 + g) + c * (5 + 2 * g)) % (7 + 4 * g) + (long_ ? 20000 : 0));
}

bool nomme(const char* nom) {
    if (std::strlen(nom) >= sizeof nomfichier) return false;
    std::memset(nomfichier, 0, sizeof nomfichier);
    std::strcpy(nomfichier, nom);
    return true;
}

// FNV-1a of the dimensions and the cells in use.
uint64_t empreinte() {
    uint64_t h = 1469598103934665603ULL;
    auto ajoute = [&](int v) {
        for (int k = 0; k < 2; ++k) {
            h ^= static_cast<uint8_t>(v >> (8 * k));
            h *= 1099511628211ULL;
        }
    };
    ajoute(xfintab);
    ajoute(yfintab);
    for (int l = 1; l <= yfintab; ++l)
        for (int c = 1; c <= xfintab; ++c) ajoute(tableau[l][c]);
    return h;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 4 && std::strcmp(argv[1], "sauve") == 0) {
        int g = 0, l = 0, n = 0;
        const int lus = std::sscanf(argv[3], "%d,%d,%d", &g, &l, &n);
        if (lus < 2 || !nomme(argv[2])) return 2;
#if !defined(VORANDE_CERCLES)
        if (lus == 3 && n >= 1 && n <= lignes_max) lignes = static_cast<int16_t>(n);
#endif
        met_table(g, l != 0);
        if (argc > 4 && std::strcmp(argv[4], "sans-droits") == 0 && geteuid() == 0 &&
            (setgid(65534) != 0 || setuid(65534) != 0))
            return 3;
        const resultat_fichier r = ecriture_disc();
        if (r.code != fichier_ok) {
            std::fprintf(stderr, "%s\n", message_fichier(r));
            return 1;
        }
        return 0;
    }
    if (argc >= 2 && std::strcmp(argv[1], "lit") == 0) {
        for (int i = 2; i < argc; ++i) {
            if (!nomme(argv[i])) return 2;
            const resultat_fichier r = lecture_disc();
            if (r.code == fichier_ok)
                std::printf("ok %016llx\n", static_cast<unsigned long long>(empreinte()));
            else
                std::printf("echec %s\n", message_fichier(r));
        }
        return 0;
    }
    return 2;
}
