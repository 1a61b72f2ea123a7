// libFuzzer target: lecture_disc on any bytes, through a real file in the
// current directory. A refused file must leave the table, its dimensions
// and the diameter exactly as they were; an accepted one must leave a table
// in range that ecriture_disc writes and lecture_disc reads back the same.
// Either way the outcome, its line and the table are those of the content
// rules restated byte by byte (lecture_reference.h).
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "donnees/donnees.h"
#include "donnees/fichier.h"
#include "tests/etat_donnees.h"
#include "tests/fuzz/lecture_reference.h"

namespace {

[[noreturn]] void echec(const char* quoi, resultat_fichier r) {
    std::fprintf(stderr, "%s (code %d, ligne %d)\n", quoi, r.code, r.ligne);
    std::abort();
}

void nomme(const char* nom) {
    std::memset(nomfichier, 0, sizeof nomfichier);
    std::strcpy(nomfichier, nom);
}

void ecrit(const char* nom, const uint8_t* p, std::size_t n) {
    const int fd = open(nom, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) std::abort();
    while (n > 0) {
        const ssize_t k = write(fd, p, n);
        if (k <= 0) std::abort();
        p += k;
        n -= static_cast<std::size_t>(k);
    }
    close(fd);
}

// A table that differs from run to run and is nonzero outside its
// dimensions, so a partial update cannot go unseen.
void remplit(std::size_t graine) {
    for (int l = 0; l < lignes_tableau; ++l)
        for (int c = 0; c < colonnes_tableau; ++c)
            tableau[l][c] = static_cast<int16_t>(graine * 7919 + static_cast<std::size_t>(l * 131 + c) + 1);
#if defined(VORANDE_CERCLES)
    const bool grand = graine % 2 == 0;
    varcercle = grand ? 50 : 25;
    xfintab = grand ? 5 : 9;
    yfintab = grand ? 5 : 11;
#else
    xfintab = static_cast<int16_t>(graine % (colonnes_max + 1));
    yfintab = static_cast<int16_t>(graine / 3 % (lignes_max + 1));
#endif
}

etat avant, apres;
reference::table attendue;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    synchro_disque = false;
    ecrit("entree.txt", data, size);
    remplit(size);
    avant = etat::actuel();
    nomme("entree.txt");
    const resultat_fichier r = lecture_disc();
    if (std::strlen(message_fichier(r)) == 0) echec("empty message", r);
    // A first byte '*' is a cut save's mark: the reader looks for the copy.
    if (size == 0 || data[0] != static_cast<uint8_t>(marque_interrompue)) {
        const resultat_fichier ref = reference::analyse(data, size, attendue);
        if (ref.code != r.code || ref.ligne != r.ligne) echec("not the reference's outcome", r);
        if (r.code == fichier_ok) {
            bool pareil = xfintab == attendue.x && yfintab == attendue.y;
#if defined(VORANDE_CERCLES)
            pareil = pareil && varcercle == attendue.diametre;
#endif
            if (!pareil || std::memcmp(tableau, attendue.t, sizeof tableau) != 0) echec("not the reference's table", r);
        }
    }

    if (r.code != fichier_ok) {
        apres = etat::actuel();
        if (!(avant == apres)) echec("a refused file changed the table", r);
        std::size_t lignes = 1;
        for (std::size_t i = 0; i < size; ++i) lignes += data[i] == '\n';
        if (r.ligne < 0 || static_cast<std::size_t>(r.ligne) > lignes) echec("line past the end", r);
        return 0;
    }

    if (xfintab < 0 || xfintab > colonnes_max || yfintab < 0 || yfintab > lignes_max) echec("dimensions out of range", r);
#if defined(VORANDE_CERCLES)
    if (!(varcercle == 25 && xfintab == 9 && yfintab == 11) && !(varcercle == 50 && xfintab == 5 && yfintab == 5))
        echec("diameter and grid do not match", r);
#endif
    for (int l = 0; l < lignes_tableau; ++l)
        for (int c = 0; c < colonnes_tableau; ++c)
            if ((l < 1 || l > yfintab || c < 1 || c > xfintab) && tableau[l][c] != 0) echec("stale cell", r);

    avant = etat::actuel();
    nomme("sortie.txt");
    const resultat_fichier w = ecriture_disc();
    if (w.code != fichier_ok) echec("save failed", w);
    remplit(size + 1);
    const resultat_fichier relu = lecture_disc();
    if (relu.code != fichier_ok) echec("own file refused", relu);
    apres = etat::actuel();
    if (!(avant == apres)) echec("round trip differs", relu);
    return 0;
}
