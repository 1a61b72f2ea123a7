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
#include "donnees/format_fichier.h"
#include "toolkit/ecran/cp437.h"

inline namespace VORANDE_EDITION {

namespace fichier_interne {

// fichier.cpp: nomfichier is CP437 as typed; the file system wants UTF-8.
extern char nom_utf8[taille_nomfichier * cp437::utf8_par_code + 1];
// nom_utf8 from nomfichier; false when the name is empty.
bool convertit_nom();

// Dimensions the table holds and, in the circle edition, the grid of the
// diameter (format_fichier.h): the circle screens can show no other. The
// writer checks them too, so that it never writes a file
// the reader would refuse.
inline bool colonnes_valides(int x) { return x >= 0 && x <= colonnes_max; }
inline bool lignes_valides(int y) { return y >= 0 && y <= lignes_max; }
// Both editions' checks are here: each reader names the other's files.
inline bool diametre_valide(int d) { return indice_grille(d) >= 0; }
inline bool grille_du_diametre(int d, int x, int y) {
    const int i = indice_grille(d);
    return i >= 0 && grilles_cercles[i].colonnes == x && grilles_cercles[i].lignes == y;
}
#if !defined(VORANDE_CERCLES)
static_assert(colonnes_max == colonnes_grille && lignes_max == lignes_grille);
#endif

// texte_tableau.cpp: the table in the text format, to fd or counted only.
struct sortie {
    int fd;         // -1: count the bytes only
    std::size_t n;  // bytes waiting in tampon_ecriture
    int erreur;     // errno of the first failure, 0 while all is well
    off_t total;    // bytes passed on so far
    off_t debut = 0;            // the bytes before it are counted, not written
    unsigned char premier = 0;  // the first byte of the text
};
void ecrit_tableau(sortie& s);
// What a failure to create or to write a file is for the user.
code_fichier code_creation(int e);
code_fichier code_ecriture(int e);
// Ends a write on fd: the bytes on disk, then the descriptor closed.
int termine_ecriture(int fd, int erreur);

// ecriture_disc.cpp: the file a save writes, its symbolic links followed
// from nom (a path, UTF-8) by suit_les_liens (0, or the errno of the
// failure), and the length of its directory in it, with its '/'.
extern char cible[PATH_MAX];
extern std::size_t longueur_rep;
int suit_les_liens(const char* nom);
// fsync of cible's directory: what was made or renamed there is on disk.
// 0, or the errno of a failed sync.
int synchronise_repertoire();

// sauvegarde_sur_place.cpp: the table written over cible itself, open
// in fd (for writing, and reading where allowed) and locked.
resultat_fichier ecrit_sur_place(int fd);
// The copy of the old content beside cible while it is written in place.
// False when the name would be too long.
bool nom_copie_ancienne(char* nom, std::size_t taille);

// copie_secours.cpp: a file read from the copy of its older table, for the end
// of the program to name.
void note_table_ancienne(const char* nom);

// verrou.cpp: the lock of a file that a save or a read holds, of type
// F_RDLCK (read) or F_WRLCK (save), waited for up to attente_verrou_ms:
// fichier_ok, or fichier_occupe. Where the file system has no locks, the
// save or the read goes on without.
code_fichier verrouille(int fd, short type);
// A new temporary file in the directory of cible, named after this host,
// this process and its start, so that a later save can tell it was left
// by a process that has ended: its descriptor, or -1 and errno. nom gets
// its path.
int cree_temporaire(char* nom, std::size_t taille);
// The same in the directory rep ("" or ending in '/').
int cree_temporaire_dans(const char* rep, char* nom, std::size_t taille);
// Removes from the directory of cible the temporary files of this host's
// processes that have ended.
void nettoie_temporaires();
// The same in the directory rep.
void nettoie_temporaires_dans(const char* rep);

}  // namespace fichier_interne

}  // namespace VORANDE_EDITION
