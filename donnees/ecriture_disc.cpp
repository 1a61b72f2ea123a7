// The save: to a new file beside the old one, which takes its place by
// rename once complete on disk; through the symbolic links to the file
// they name; in place (sauvegarde_sur_place.cpp) where no new file may
// take the old one's place. The old file is locked from before the new
// one is made until it has taken its place.
#include "donnees/fichier.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "donnees/donnees.h"
#include "donnees/fichier_interne.h"

inline namespace VORANDE_EDITION {

using namespace fichier_interne;

// The file to write: nom_utf8 with its symbolic links followed, whether
// or not the file they end at exists. Relative links are taken from the
// directory of the link, as the system does.
char fichier_interne::cible[PATH_MAX];

namespace {

char lien[PATH_MAX];
constexpr int liens_max = 40;  // as the system's own limit

}  // namespace

std::size_t fichier_interne::longueur_rep;

// 0, or the errno of the failure (ELOOP, ENAMETOOLONG, ...); longueur_rep
// is then set.
int fichier_interne::suit_les_liens(const char* nom) {
    const std::size_t n = std::strlen(nom);
    if (n >= sizeof cible) return ENAMETOOLONG;
    std::memcpy(cible, nom, n + 1);
    for (int tours = 0;; ++tours) {
        struct stat st;
        if (lstat(cible, &st) != 0 || !S_ISLNK(st.st_mode)) {
            const char* barre = std::strrchr(cible, '/');
            longueur_rep = barre != nullptr ? static_cast<std::size_t>(barre - cible) + 1 : 0;
            return 0;
        }
        if (tours == liens_max) return ELOOP;
        const ssize_t k = readlink(cible, lien, sizeof lien);
        if (k < 0) return errno;
        if (k == 0) return ENOENT;
        if (static_cast<std::size_t>(k) >= sizeof lien) return ENAMETOOLONG;
        const auto longueur = static_cast<std::size_t>(k);
        const char* barre = std::strrchr(cible, '/');
        const std::size_t garde = lien[0] == '/' || barre == nullptr ? 0 : static_cast<std::size_t>(barre - cible) + 1;
        if (garde + longueur >= sizeof cible) return ENAMETOOLONG;
        std::memcpy(cible + garde, lien, longueur);
        cible[garde + longueur] = '\0';
    }
}

// A directory that cannot be opened (no read permission) cannot be
// synced: that is no failure of the save. A file system that cannot sync
// a directory (EINVAL) neither.
int fichier_interne::synchronise_repertoire() {
    char rep[PATH_MAX];
    std::memcpy(rep, cible, longueur_rep);
    rep[longueur_rep] = '\0';
    const int fd = open(longueur_rep > 0 ? rep : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return 0;
    const int e = fsync(fd) != 0 && errno != EINVAL ? errno : 0;
    close(fd);
    return e;
}

namespace {

char temporaire[PATH_MAX + 128];

enum class issue { faite, echec, sur_place };

// To a new file beside the old one, which takes its place once complete.
// `ancien`: the old file, when there is one.
issue ecrit_a_cote(const struct stat* ancien, mode_t mode, resultat_fichier& r) {
    const int fd = cree_temporaire(temporaire, sizeof temporaire);
    if (fd < 0) {
        r = {code_creation(errno), 0};
        return ancien != nullptr ? issue::sur_place : issue::echec;
    }
    if (ancien != nullptr) {
        // The new file must belong to whom the old one did; one that
        // cannot is not put in its place.
        struct stat st;
        if (fstat(fd, &st) != 0 ||
            ((st.st_uid != ancien->st_uid || st.st_gid != ancien->st_gid) &&
             fchown(fd, ancien->st_uid, ancien->st_gid) != 0)) {
            close(fd);
            unlink(temporaire);
            return issue::sur_place;
        }
    }
    // After fchown, which clears the set-user-ID bits. Best effort: some
    // file systems (FAT) keep no permission bits.
    (void)fchmod(fd, mode);

    sortie s{fd, 0, 0, 0};
    ecrit_tableau(s);
    const int e = termine_ecriture(fd, s.erreur);
    if (e != 0) {
        unlink(temporaire);
        r = {code_ecriture(e), 0};
        return issue::echec;
    }
    if (rename(temporaire, cible) != 0) {
        const int er = errno;
        unlink(temporaire);
        // Some files may be written but not replaced: an append-only one,
        // another user's in a directory with the sticky bit.
        if (ancien != nullptr && (er == EPERM || er == EACCES)) return issue::sur_place;
        r = {er == EISDIR ? fichier_repertoire : fichier_remplacement, 0};
        return issue::echec;
    }
    // Makes the rename itself durable. The new file is in place already,
    // but a power cut could still give the name back to the old one: the
    // save is not reported done, and the table stays to be saved.
    if (synchro_disque) {
        if (const int es = synchronise_repertoire(); es != 0) {
            r = {code_ecriture(es), 0};
            return issue::echec;
        }
    }
    r = {fichier_ok, 0};
    return issue::faite;
}

}  // namespace

resultat_fichier ecriture_disc() {
    if (!convertit_nom()) return {fichier_nom_vide, 0};
#if defined(VORANDE_CERCLES)
    if (!diametre_valide(varcercle)) return {fichier_diametre, 0};
    if (!grille_du_diametre(varcercle, xfintab, yfintab)) return {fichier_dimensions, 0};
#endif
    if (!colonnes_valides(xfintab) || !lignes_valides(yfintab)) return {fichier_dimensions, 0};

    if (const int e = suit_les_liens(nom_utf8); e != 0) return {code_creation(e), 0};

    nettoie_temporaires();

    // A save by rename that held the lock may have given the name to a
    // new file meanwhile: the lock is then taken again, on that one.
    for (int essai = 0;; ++essai) {
        struct stat st;
        const bool existe = lstat(cible, &st) == 0;
        if (!existe && errno != ENOENT) return {code_creation(errno), 0};
        mode_t mode;
        int fd = -1;  // the old file, locked for the whole save
        if (existe) {
            if (S_ISDIR(st.st_mode)) return {fichier_repertoire, 0};
            if (!S_ISREG(st.st_mode)) return {fichier_special, 0};
            // A write-protected file stays protected, as when it was opened
            // for writing in place.
            if (faccessat(AT_FDCWD, cible, W_OK, AT_EACCESS) != 0) return {code_creation(errno), 0};
            // For reading too where allowed: the save in place copies it.
            fd = open(cible, O_RDWR | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC);
            if (fd < 0 && errno == EACCES) fd = open(cible, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC);
            if (fd < 0) return {errno == ELOOP ? fichier_special : code_creation(errno), 0};
            if (verrouille(fd, F_WRLCK) != fichier_ok) {
                close(fd);
                return {fichier_occupe, 0};
            }
            struct stat nom;
            if (fstat(fd, &st) != 0 || lstat(cible, &nom) != 0 || nom.st_ino != st.st_ino || nom.st_dev != st.st_dev) {
                close(fd);
                if (essai < 5) continue;
                return {fichier_occupe, 0};
            }
            mode = st.st_mode & 07777;
        } else {
            const mode_t masque = umask(0);
            umask(masque);
            mode = 0666 & ~masque;
        }

        // Other names of the file would keep the old content.
        resultat_fichier r{fichier_ok, 0};
        if ((existe && st.st_nlink > 1) || ecrit_a_cote(existe ? &st : nullptr, mode, r) == issue::sur_place)
            r = ecrit_sur_place(fd);
        if (fd >= 0 && close(fd) != 0 && r.code == fichier_ok) r = {code_ecriture(errno), 0};
        if (r.code == fichier_ok) {
            marque_table_sauvee();
            retire_recuperation();  // the file holds it all now
        }
        return r;
    }
}

}  // namespace VORANDE_EDITION
