// The count file's writer: the table in the text format (the layout in
// fichier.h), buffered, and what its failures are for the user.
#include "donnees/fichier.h"

#include <unistd.h>

#include <cerrno>

#include "donnees/donnees.h"
#include "donnees/fichier_interne.h"

inline namespace VORANDE_EDITION {

using namespace fichier_interne;

namespace {

unsigned char tampon_ecriture[16384];

void vide(sortie& s) {
    if (s.total == 0 && s.n > 0) s.premier = tampon_ecriture[0];
    std::size_t fait = s.fd < 0 ? s.n : 0;
    // The bytes before debut are only counted: the file has them already,
    // or gets them later.
    if (fait < s.n && s.total < s.debut)
        fait = s.debut - s.total < static_cast<off_t>(s.n) ? static_cast<std::size_t>(s.debut - s.total) : s.n;
    while (s.erreur == 0 && fait < s.n) {
        const ssize_t k = write(s.fd, tampon_ecriture + fait, s.n - fait);
        if (k > 0)
            fait += static_cast<std::size_t>(k);
        else if (k == 0)
            s.erreur = EIO;  // no progress: give up rather than spin
        else if (errno != EINTR)
            s.erreur = errno;
    }
    s.total += static_cast<off_t>(fait);
    s.n = 0;
}

// Room for the longest item (a number of 6 characters, a blank, CR LF).
void reserve(sortie& s) {
    if (s.n + 16 > sizeof tampon_ecriture) vide(s);
}

// v right-aligned in `largeur` characters, as "%*d" writes it.
void ajoute_nombre(sortie& s, int v, int largeur) {
    reserve(s);
    char chiffres[8];
    int k = 0;
    unsigned u = v < 0 ? 0u - static_cast<unsigned>(v) : static_cast<unsigned>(v);
    do chiffres[k++] = static_cast<char>('0' + u % 10);
    while ((u /= 10) != 0);
    if (v < 0) chiffres[k++] = '-';
    for (int i = k; i < largeur; ++i) tampon_ecriture[s.n++] = ' ';
    while (k > 0) tampon_ecriture[s.n++] = static_cast<unsigned char>(chiffres[--k]);
}

void ajoute(sortie& s, char c) {
    reserve(s);
    tampon_ecriture[s.n++] = static_cast<unsigned char>(c);
}

void fin_de_ligne(sortie& s) {
    ajoute(s, '\r');
    ajoute(s, '\n');
}

}  // namespace

namespace fichier_interne {

void ecrit_tableau(sortie& s) {
#if defined(VORANDE_CERCLES)
    ajoute_nombre(s, varcercle, 3);
    fin_de_ligne(s);
#endif
    ajoute_nombre(s, xfintab, 5);
    ajoute(s, ' ');
    ajoute_nombre(s, yfintab, 5);
    fin_de_ligne(s);
    for (int l = 1; l <= yfintab; ++l) {
        for (int c = 1; c <= xfintab; ++c) {
            ajoute_nombre(s, tableau[l][c], 4);
            ajoute(s, ' ');
        }
        fin_de_ligne(s);
    }
    vide(s);
}

code_fichier code_creation(int e) {
    switch (e) {
        case EACCES:
        case EPERM:
        case EROFS: return fichier_acces_refuse;
        case ENOSPC:
        case EDQUOT: return fichier_disque_plein;
        default: return fichier_creation;
    }
}

code_fichier code_ecriture(int e) {
    return e == ENOSPC || e == EDQUOT ? fichier_disque_plein : fichier_ecriture;
}

// Ends a write on fd: the bytes on disk, then the descriptor closed.
int termine_ecriture(int fd, int erreur) {
    if (erreur == 0 && synchro_disque && fsync(fd) != 0) erreur = errno;
    if (close(fd) != 0 && erreur == 0) erreur = errno;
    return erreur;
}

}  // namespace fichier_interne

}  // namespace VORANDE_EDITION
