// The count file's reader: the whole file checked before the table takes
// anything.
#include "donnees/fichier.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "donnees/donnees.h"
#include "donnees/fichier_interne.h"

inline namespace VORANDE_EDITION {

using namespace fichier_interne;

namespace {

unsigned char tampon_lecture[4096];

// Lines are counted in an int: a file within the bound has fewer.
static_assert(taille_fichier_max < INT_MAX);

struct flux {
    int fd;
    std::size_t pos, fin;  // unread bytes of tampon_lecture
    long lus;              // bytes read from the file so far
    int ligne;             // line of the next byte, from 1
    bool termine;          // end of file, or the DOS end mark Ctrl-Z
    code_fichier panne;    // fichier_lecture, fichier_trop_grand, or fichier_ok
};

constexpr int fin_de_flux = -1;
constexpr unsigned char ctrl_z = 0x1A;

// regarde, avance and saute_espaces run for every byte of the file: they
// are inlined (the load time of bench_donnees depends on it), and the
// rare refill is kept out of them.

// Reads the next block; false at the end of the data.
[[gnu::noinline]] bool remplit(flux& f) {
    if (f.termine) return false;
    ssize_t n;
    do n = read(f.fd, tampon_lecture, sizeof tampon_lecture);
    while (n < 0 && errno == EINTR);
    if (n < 0)
        f.panne = fichier_lecture;
    else if (f.lus + n > taille_fichier_max)  // it grew while being read
        f.panne = fichier_trop_grand;
    if (n <= 0 || f.panne != fichier_ok) {
        f.termine = true;
        return false;
    }
    f.lus += n;
    f.pos = 0;
    f.fin = static_cast<std::size_t>(n);
    return true;
}

// The next byte without taking it, or fin_de_flux.
[[gnu::always_inline]] inline int regarde(flux& f) {
    if (f.pos == f.fin && !remplit(f)) return fin_de_flux;
    // DOS text files may end with Ctrl-Z; what follows it is not data.
    if (tampon_lecture[f.pos] == ctrl_z) {
        f.termine = true;
        f.pos = f.fin;
        return fin_de_flux;
    }
    return tampon_lecture[f.pos];
}

[[gnu::always_inline]] inline void avance(flux& f) {
    if (tampon_lecture[f.pos++] == '\n') ++f.ligne;
}

bool espace(int o) {
    return o == ' ' || o == '\t' || o == '\n' || o == '\r' || o == '\v' || o == '\f';
}

bool chiffre(int o) { return o >= '0' && o <= '9'; }

[[gnu::always_inline]] inline void saute_espaces(flux& f) {
    while (espace(regarde(f))) avance(f);
}

// The next integer, after any whitespace: an optional sign and digits,
// ended by whitespace or the end of the file. `ligne` is where it starts.
code_fichier lit_nombre(flux& f, int& valeur, int& ligne) {
    saute_espaces(f);
    ligne = f.ligne;
    int o = regarde(f);
    if (o == fin_de_flux) return f.panne != fichier_ok ? f.panne : fichier_incomplet;
    const bool negatif = o == '-';
    if (o == '-' || o == '+') {
        avance(f);
        o = regarde(f);
    }
    if (!chiffre(o)) return f.panne != fichier_ok ? f.panne : fichier_nombre_attendu;
    long v = 0;
    for (; chiffre(o); avance(f), o = regarde(f))
        if (v <= 32768) v = v * 10 + (o - '0');  // stops growing once out of range
    if (f.panne != fichier_ok) return f.panne;
    if (o != fin_de_flux && !espace(o)) return fichier_nombre_attendu;  // "12a", "5-3"
    if (negatif) v = -v;
    if (v < -32768 || v > 32767) return fichier_hors_limites;
    valeur = static_cast<int>(v);
    return fichier_ok;
}

// The table being read; tableau takes it only once the whole file checks.
table_entiere brouillon;

// Reads the whole file into brouillon. After the last count only
// whitespace may follow (or Ctrl-Z and anything after it): a file with
// more numbers than its dimensions call for is refused, since it most
// likely had its header edited by hand.
resultat_fichier analyse(flux& f) {
    int v = 0, ligne = 0;
    code_fichier c;
#if defined(VORANDE_CERCLES)
    if ((c = lit_nombre(f, v, ligne)) != fichier_ok) return {c, ligne};
    if (!diametre_valide(v)) return {fichier_diametre, ligne};
    brouillon.diametre = static_cast<int16_t>(v);
#endif
    if ((c = lit_nombre(f, v, ligne)) != fichier_ok) return {c, ligne};
    if (!colonnes_valides(v)) return {fichier_dimensions, ligne};
    brouillon.x = static_cast<int16_t>(v);
    if ((c = lit_nombre(f, v, ligne)) != fichier_ok) return {c, ligne};
    if (!lignes_valides(v)) return {fichier_dimensions, ligne};
    brouillon.y = static_cast<int16_t>(v);
#if defined(VORANDE_CERCLES)
    if (!grille_du_diametre(brouillon.diametre, brouillon.x, brouillon.y)) return {fichier_dimensions, ligne};
#endif
    std::memset(brouillon.cellules, 0, sizeof brouillon.cellules);
    for (int l = 1; l <= brouillon.y; ++l)
        for (int col = 1; col <= brouillon.x; ++col) {
            if ((c = lit_nombre(f, v, ligne)) != fichier_ok) return {c, ligne};
            brouillon.cellules[l][col] = static_cast<int16_t>(v);
        }
    saute_espaces(f);
    if (f.panne != fichier_ok) return {f.panne, 0};
    if (regarde(f) != fin_de_flux) return {fichier_en_trop, f.ligne};
    return {fichier_ok, 0};
}

// Whether the file, refused, holds the other edition's layout whole: its
// diameter, its grid and its counts (circle edition's), or its dimensions
// and counts (grid edition's); checked only, nothing kept. No file reads
// as both: their numbers do not add up alike.
bool de_l_autre_edition(int fd) {
    if (lseek(fd, 0, SEEK_SET) != 0) return false;
    flux f{fd, 0, 0, 0, 1, false, fichier_ok};
    int x = 0, y = 0, v = 0, ligne = 0;
#if defined(VORANDE_CERCLES)
    if (lit_nombre(f, x, ligne) != fichier_ok || x < 0 || x > colonnes_grille) return false;
    if (lit_nombre(f, y, ligne) != fichier_ok || y < 0 || y > lignes_grille) return false;
#else
    int d = 0;
    if (lit_nombre(f, d, ligne) != fichier_ok || !diametre_valide(d)) return false;
    if (lit_nombre(f, x, ligne) != fichier_ok || lit_nombre(f, y, ligne) != fichier_ok) return false;
    if (!grille_du_diametre(d, x, y)) return false;
#endif
    for (long i = 0; i < static_cast<long>(x) * y; ++i)
        if (lit_nombre(f, v, ligne) != fichier_ok) return false;
    saute_espaces(f);
    return f.panne == fichier_ok && regarde(f) == fin_de_flux;
}

// A refusal of the content itself, which the other edition's file would meet.
bool refus_du_contenu(code_fichier c) {
    switch (c) {
        case fichier_incomplet:
        case fichier_nombre_attendu:
        case fichier_hors_limites:
        case fichier_dimensions:
        case fichier_diametre:
        case fichier_en_trop: return true;
        default: return false;
    }
}

code_fichier code_ouverture(int e) {
    switch (e) {
        case ENOENT:
        case ENOTDIR: return fichier_introuvable;
        case EACCES:
        case EPERM: return fichier_acces_refuse;
        default: return fichier_ouverture;
    }
}

// Parses the open file fd into brouillon, and checks that it did not
// change while it was read.
resultat_fichier lit_ouvert(int fd, const struct stat& st) {
    flux f{fd, 0, 0, 0, 1, false, fichier_ok};
    resultat_fichier r = analyse(f);
    struct stat fin;
    if (f.panne != fichier_ok)
        r = {f.panne, 0};  // not the content's fault
    else if (fstat(fd, &fin) != 0)
        r = {fichier_lecture, 0};
    else if (fin.st_size != st.st_size || fin.st_mtim.tv_sec != st.st_mtim.tv_sec ||
             fin.st_mtim.tv_nsec != st.st_mtim.tv_nsec)
        r = {fichier_modifie, 0};  // an editor's save, or a program's that takes no lock
    return r;
}

// A file whose save in place was cut: its old table, from the copy the
// save left beside it, when the copy is there and whole.
resultat_fichier lit_copie_ancienne(const char* chemin) {
    char copie[PATH_MAX];
    if (suit_les_liens(chemin) != 0 || !nom_copie_ancienne(copie, sizeof copie)) return {fichier_interrompu, 0};
    const int fd = open(copie, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return {fichier_interrompu, 0};
    struct stat st;
    resultat_fichier r{fichier_interrompu, 0};
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && lit_ouvert(fd, st).code == fichier_ok) r = {fichier_ok, 0};
    close(fd);
    return r;
}

// True when the name still leads to the file open in fd. A save by
// rename that held the lock while this read waited has given the name to
// another file: the one open is the table it replaced.
bool nom_mene_a(int fd, const char* chemin) {
    struct stat ouvert, nom;
    return fstat(fd, &ouvert) == 0 && stat(chemin, &nom) == 0 && nom.st_dev == ouvert.st_dev &&
           nom.st_ino == ouvert.st_ino;
}

// Opens, locks and reads chemin into brouillon. A file replaced under
// its name while the lock was awaited is opened again, a few times.
resultat_fichier lit_fichier(const char* chemin) {
    constexpr int ouvertures_max = 5;
    for (int essai = 1;; ++essai) {
        // O_NONBLOCK: a pipe must not hang the program before fstat refuses it.
        const int fd = open(chemin, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) return {code_ouverture(errno), 0};
        struct stat st;
        resultat_fichier r{fichier_ok, 0};
        char premier = 0;
        if (fstat(fd, &st) != 0)
            r = {fichier_lecture, 0};
        else if (S_ISDIR(st.st_mode))
            r = {fichier_repertoire, 0};
        else if (!S_ISREG(st.st_mode))
            r = {fichier_special, 0};
        else if (verrouille(fd, F_RDLCK) != fichier_ok)  // a save of it under way
            r = {fichier_occupe, 0};
        else if (!nom_mene_a(fd, chemin)) {
            close(fd);
            if (essai < ouvertures_max) continue;
            return {fichier_occupe, 0};
        } else if (fstat(fd, &st) != 0)  // as the save that held the lock left it
            r = {fichier_lecture, 0};
        else if (pread(fd, &premier, 1, 0) == 1 && premier == marque_interrompue) {
            r = lit_copie_ancienne(chemin);  // the lock kept: no save may touch the copy meanwhile
            lecture_copie_ancienne = r.code == fichier_ok;
        } else if ((r = lit_ouvert(fd, st)).code != fichier_ok && refus_du_contenu(r.code) && de_l_autre_edition(fd)) {
            r = {fichier_autre_edition, 0};  // never loaded: the layouts differ
        }
        close(fd);
        return r;
    }
}

}  // namespace

bool lecture_copie_ancienne = false;

resultat_fichier lecture_disc() {
    if (!convertit_nom()) return {fichier_nom_vide, 0};
    const resultat_fichier r = lecture_chemin(nom_utf8);
    if (r.code == fichier_ok && lecture_copie_ancienne) note_table_ancienne(nom_utf8);
    return r;
}

resultat_fichier lecture_chemin(const char* chemin) {
    lecture_copie_ancienne = false;
    const resultat_fichier r = lit_fichier(chemin);
    if (r.code != fichier_ok) return r;

    installe_table(brouillon);
    marque_table_sauvee();
    return r;
}

}  // namespace VORANDE_EDITION
