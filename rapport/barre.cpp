/*
 * Keeps one progress line up to date on standard error; the last step drawn and whether a bar
 * shows persist between calls, to skip repeats and wipe only what is there.
 */
#include "rapport/barre.h"

#include <cstddef>
#include <cstdio>

namespace {

constexpr int largeur_barre = 40;
bool barre_affichee = false;
int barre_derniere = -1;

}  // namespace

bool barre_active = false;

void dessine_barre(int faits, int total, const char* quoi) {
    // `total` must not be 0; 13 of 80 fills 13 * 40 / 80 = 6 characters.
    const int remplis = faits * largeur_barre / total;
    if (remplis == barre_derniere && faits != total) return;
    barre_derniere = remplis;
    char t[largeur_barre + 64];
    int k = std::snprintf(t, sizeof t, "\r[");
    for (int i = 0; i < largeur_barre; ++i) t[k++] = i < remplis ? '#' : '.';
    std::snprintf(t + k, sizeof t - static_cast<std::size_t>(k), "] %d/%d %s", faits, total, quoi);
    std::fputs(t, stderr);
    std::fflush(stderr);
    barre_affichee = true;
}

void barre_randomisations(int faites, int total) {
    dessine_barre(faites, total, "randomisations");
    if (faites == total) efface_barre();
}

void efface_barre() {
    if (!barre_affichee) return;
    std::fprintf(stderr, "\r%*s\r", largeur_barre + 32, "");
    barre_affichee = false;
    // No step equals −1, so the next bar draws even its empty first state.
    barre_derniere = -1;
}

void termine_barre() {
    if (barre_affichee) std::fputc('\n', stderr);
    barre_affichee = false;
}
