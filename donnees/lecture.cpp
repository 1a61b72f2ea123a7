// The count file's reader: the whole file read at once under its lock,
// checked before the table takes anything.
#include "donnees/fichier.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "donnees/donnees.h"
#include "donnees/fichier_interne.h"
#include "donnees/lecture_comptes.h"

inline namespace VORANDE_EDITION {

using namespace fichier_interne;
using namespace lecture_comptes;

namespace {

// Lines are counted in an int: a file within the bound has fewer.
static_assert(taille_fichier_max < INT_MAX);

constexpr unsigned char ctrl_z = 0x1A;

// The file's bytes: one past the bound, to see that there is more, then
// the byte that ends the data and the sixteen that the parse may look
// at past it. Pages never touched cost no memory.
unsigned char tampon[taille_fichier_max + 2 + 16];

// Reads the open file into tampon: one read when the size the fstat gave
// is the size (a file that grew or shrank since is seen by the check at
// the end), more for a file whose size the system does not know.
texte_comptes lit_tout(int fd, const struct stat& st) {
    constexpr std::size_t voulu = taille_fichier_max + 1;
    std::size_t lus = 0;
    code_fichier panne = fichier_ok;
    while (lus < voulu) {
        const ssize_t n = read(fd, tampon + lus, voulu - lus);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) panne = fichier_lecture;
        if (n <= 0) break;
        lus += static_cast<std::size_t>(n);
        if (static_cast<off_t>(lus) == st.st_size) break;
    }
    std::size_t fin = lus;
    if (lus > static_cast<std::size_t>(taille_fichier_max)) {  // it grew while being read, or is no count file
        fin = taille_fichier_max;
        panne = fichier_trop_grand;
    }
    // DOS text files may end with Ctrl-Z; what follows it is not data.
    if (const void* z = std::memchr(tampon, ctrl_z, fin); z != nullptr) {
        fin = static_cast<std::size_t>(static_cast<const unsigned char*>(z) - tampon);
        panne = fichier_ok;
    }
    tampon[fin] = 0;
    return {tampon, tampon + fin, panne};
}

// Parses the open file fd with `analyse`, and checks that it did not
// change while it was read.
resultat_fichier lit_ouvert(int fd, const struct stat& st, const texte_comptes& t, bool copie, analyseur analyse,
                            void* contexte) {
    resultat_fichier r = analyse(t, copie, contexte);
    struct stat fin;
    if (t.panne != fichier_ok && r.code == t.panne)
        r = {t.panne, 0};  // not the content's fault
    else if (fstat(fd, &fin) != 0)
        r = {fichier_lecture, 0};
    else if (fin.st_size != st.st_size || fin.st_mtim.tv_sec != st.st_mtim.tv_sec ||
             fin.st_mtim.tv_nsec != st.st_mtim.tv_nsec)
        r = {fichier_modifie, 0};  // an editor's save, or a program's that takes no lock
    return r;
}

// A file whose save in place was cut: its old table, from the copy the
// save left beside it, when the copy is there and whole.
resultat_fichier lit_copie_ancienne(const char* chemin, analyseur analyse, void* contexte) {
    char copie[PATH_MAX];
    if (suit_les_liens(chemin) != 0 || !nom_copie_ancienne(copie, sizeof copie)) return {fichier_interrompu, 0};
    const int fd = open(copie, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return {fichier_interrompu, 0};
    struct stat st;
    resultat_fichier r{fichier_interrompu, 0};
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
        lit_ouvert(fd, st, lit_tout(fd, st), true, analyse, contexte).code == fichier_ok)
        r = {fichier_ok, 0};
    close(fd);
    return r;
}

// The table being read; tableau takes it only once the whole file checks.
table_entiere brouillon;

struct vers_brouillon {
    void dimensions(const entete_comptes& e) {
        brouillon.x = static_cast<int16_t>(e.colonnes);
        brouillon.y = static_cast<int16_t>(e.lignes);
#if defined(VORANDE_CERCLES)
        brouillon.diametre = static_cast<int16_t>(e.diametre);
#endif
        std::memset(brouillon.cellules, 0, sizeof brouillon.cellules);
    }
    int16_t* ligne(int l) { return &brouillon.cellules[l + 1][1]; }
    void compte(int, int, int) {}
    void positif(int) {}
};

// The other edition's files are named, never loaded: the layouts differ.
resultat_fichier analyse_brouillon(const texte_comptes& t, bool copie, void*) {
    vers_brouillon b;
    const resultat_fichier r = analyse_comptes(t, b);
    if (!copie && refus_du_contenu(r.code) && de_l_autre_edition(t)) return {fichier_autre_edition, 0};
    return r;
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

// True when the name still leads to the file open in fd. A save by
// rename that held the lock while this read waited has given the name to
// another file: the one open is the table it replaced.
bool nom_mene_a(int fd, const char* chemin) {
    struct stat ouvert, nom;
    return fstat(fd, &ouvert) == 0 && stat(chemin, &nom) == 0 && nom.st_dev == ouvert.st_dev &&
           nom.st_ino == ouvert.st_ino;
}

// The checks, the lock, the read and the parse of the file open in fd.
// `remplace`: the name leads to another file once the lock is had.
resultat_fichier lit_ouvert_nomme(int fd, const char* chemin, analyseur analyse, void* contexte, bool& remplace) {
    struct stat st;
    if (fstat(fd, &st) != 0) return {fichier_lecture, 0};
    if (S_ISDIR(st.st_mode)) return {fichier_repertoire, 0};
    if (!S_ISREG(st.st_mode)) return {fichier_special, 0};
    if (verrouille(fd, F_RDLCK) != fichier_ok) return {fichier_occupe, 0};  // a save of it under way
    if (!nom_mene_a(fd, chemin)) {
        remplace = true;
        return {fichier_occupe, 0};
    }
    if (fstat(fd, &st) != 0) return {fichier_lecture, 0};  // as the save that held the lock left it
    const texte_comptes t = lit_tout(fd, st);
    if (t.debut[0] == static_cast<unsigned char>(marque_interrompue) && t.fin > t.debut) {
        // The lock kept: no save may touch the copy meanwhile.
        const resultat_fichier r = lit_copie_ancienne(chemin, analyse, contexte);
        lecture_copie_ancienne = r.code == fichier_ok;
        return r;
    }
    return lit_ouvert(fd, st, t, false, analyse, contexte);
}

}  // namespace

bool lecture_copie_ancienne = false;

namespace lecture_comptes {

resultat_fichier lit_chemin(const char* chemin, analyseur analyse, void* contexte) {
    lecture_copie_ancienne = false;
    constexpr int ouvertures_max = 5;
    for (int essai = 1;; ++essai) {
        // O_NONBLOCK: a pipe must not hang the program before fstat refuses it.
        const int fd = open(chemin, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) return {code_ouverture(errno), 0};
        bool remplace = false;
        const resultat_fichier r = lit_ouvert_nomme(fd, chemin, analyse, contexte, remplace);
        close(fd);
        // Replaced while the lock was awaited: the name's new file, a few times.
        if (remplace && essai < ouvertures_max) continue;
        return r;
    }
}

}  // namespace lecture_comptes

resultat_fichier lecture_disc() {
    if (!convertit_nom()) return {fichier_nom_vide, 0};
    const resultat_fichier r = lecture_chemin(nom_utf8);
    if (r.code == fichier_ok && lecture_copie_ancienne) note_table_ancienne(nom_utf8);
    return r;
}

resultat_fichier lecture_chemin(const char* chemin) {
    const resultat_fichier r = lit_chemin(chemin, analyse_brouillon, nullptr);
    if (r.code != fichier_ok) return r;
    installe_table(brouillon);
    marque_table_sauvee();
    return r;
}

}  // namespace VORANDE_EDITION
