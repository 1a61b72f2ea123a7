// What the parts of the count file share: the file name as the file
// system wants it, the checks of the reader that the writer makes too, the
// writer of the text, and the end of every write. Internal to donnees/;
// compiled with each edition, in its namespace.
#pragma once

#include <limits.h>
#include <sys/types.h>

#include <cstddef>

#include "donnees/donnees.h"
#include "donnees/fichier.h"
#include "toolkit/ecran/cp437.h"

inline namespace VORANDE_EDITION {

namespace fichier_interne {

// fichier.cpp: nomfichier is CP437 as typed; the file system wants UTF-8.
extern char nom_utf8[taille_nomfichier * cp437::utf8_par_code + 1];
// nom_utf8 from nomfichier; false when the name is empty.
bool convertit_nom();

// Dimensions the table holds and, in the circle edition, the grid of the
// diameter (9 x 11 at 25 cm, 5 x 5 at 50 cm): the circle screens can show
// no other. The writer checks them too, so that it never writes a file
// the reader would refuse.
inline bool colonnes_valides(int x) { return x >= 0 && x <= colonnes_max; }
inline bool lignes_valides(int y) { return y >= 0 && y <= lignes_max; }
#if defined(VORANDE_CERCLES)
inline bool diametre_valide(int d) { return d == 25 || d == 50; }
inline bool grille_du_diametre(int d, int x, int y) { return d == 25 ? x == 9 && y == 11 : x == 5 && y == 5; }
#endif

// ecriture.cpp: the table in the text format, to fd or counted only.
struct sortie {
    int fd;         // -1: count the bytes only
    std::size_t n;  // bytes waiting in tampon_ecriture
    int erreur;     // errno of the first failure, 0 while all is well
    off_t total;    // bytes passed on so far
};
void ecrit_tableau(sortie& s);
// What a failure to create or to write a file is for the user.
code_fichier code_creation(int e);
code_fichier code_ecriture(int e);
// Ends a write on fd: the bytes on disk, then the descriptor closed.
int termine_ecriture(int fd, int erreur);

// sauvegarde.cpp: the file a save writes, its symbolic links followed.
extern char cible[PATH_MAX];

// sauvegarde_sur_place.cpp: the table written over cible itself.
resultat_fichier ecrit_sur_place();

}  // namespace fichier_interne

}  // namespace VORANDE_EDITION
