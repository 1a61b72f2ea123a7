// The save over the old file itself, where a new file cannot take its
// place (other hard links, an owner a new file cannot have, a directory
// the user may not write).
#include "donnees/fichier.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "donnees/fichier_interne.h"

inline namespace VORANDE_EDITION {

namespace fichier_interne {

namespace {

constexpr char suffixe_copie[] = ".vorande-ancien";

char copie[PATH_MAX];
char temporaire_copie[PATH_MAX + 128];
unsigned char tampon_copie[16384];

int synchronise(int fd) { return synchro_disque && fsync(fd) != 0 ? errno : 0; }

// One byte at offset 0.
int ecrit_premier(int fd, unsigned char octet) {
    for (;;) {
        if (lseek(fd, 0, SEEK_SET) != 0) return errno;
        const ssize_t k = write(fd, &octet, 1);
        if (k == 1) return synchronise(fd);
        if (k == 0) return EIO;
        if (errno != EINTR) return errno;
    }
}

// The old content of fd (st) copied to the copy's name beside it, on disk
// before anything of the old file changes: through a temporary file, so
// that the name never holds a copy cut short. False where it cannot be
// made (a directory the user may not write, a file open for writing only,
// one too large to be a count file).
bool copie_l_ancien(int fd, const struct stat& st) {
    if (st.st_size > taille_fichier_max || !nom_copie_ancienne(copie, sizeof copie)) return false;
    const int t = cree_temporaire(temporaire_copie, sizeof temporaire_copie);
    if (t < 0) return false;
    // Those who may read the file may read its copy. Best effort.
    [[maybe_unused]] const int groupe = fchown(t, static_cast<uid_t>(-1), st.st_gid);
    (void)fchmod(t, st.st_mode & 0666);
    int e = 0;
    // The old length only: whatever lies past it is not the old file's.
    for (off_t pos = 0; e == 0 && pos < st.st_size;) {
        const off_t reste = st.st_size - pos;
        const std::size_t voulu = reste < static_cast<off_t>(sizeof tampon_copie) ? static_cast<std::size_t>(reste)
                                                                                  : sizeof tampon_copie;
        const ssize_t lus = pread(fd, tampon_copie, voulu, pos);
        if (lus < 0 && errno == EINTR) continue;
        if (lus <= 0) {
            e = lus < 0 ? errno : EIO;
            break;
        }
        for (ssize_t fait = 0; e == 0 && fait < lus;) {
            const ssize_t k = write(t, tampon_copie + fait, static_cast<std::size_t>(lus - fait));
            if (k > 0)
                fait += k;
            else if (k == 0)
                e = EIO;
            else if (errno != EINTR)
                e = errno;
        }
        pos += lus;
    }
    e = termine_ecriture(t, e);
    if (e == 0 && rename(temporaire_copie, copie) != 0) e = errno;
    if (e != 0) {
        unlink(temporaire_copie);
        return false;
    }
    if (synchro_disque) (void)synchronise_repertoire();
    return true;
}

}  // namespace

bool nom_copie_ancienne(char* nom, std::size_t taille) {
    const char* base = cible + longueur_rep;
    const int n = std::snprintf(nom, taille, "%.*s.%s%s", static_cast<int>(longueur_rep), cible, base, suffixe_copie);
    return n > 0 && static_cast<std::size_t>(n) < taille && std::strlen(base) + sizeof suffixe_copie + 1 <= NAME_MAX;
}

// Over the old file itself: what a new file cannot do, it keeps its hard
// links, owner and group. The room is reserved before a byte changes, so a
// full disk or a size limit fails with the old content whole. Then, each
// step on disk before the next: the old content copied beside it; its
// first byte marked, which the reader refuses; the rest of the new text;
// its first byte. Cut anywhere, it reads as the old table or the new one,
// or as a save that was cut (from the copy, the old table).
resultat_fichier ecrit_sur_place(int fd) {
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return {fichier_special, 0};
    sortie compte{-1, 0, 0, 0};
    ecrit_tableau(compte);
    int e = 0;
    // The reservation keeps the file's length (FALLOC_FL_KEEP_SIZE): a
    // file made longer at once would read, cut before the mark, as the old
    // text followed by zeros. So the size limit, which such a reservation
    // does not meet, is checked here.
    struct rlimit limite;
    if (getrlimit(RLIMIT_FSIZE, &limite) == 0 && limite.rlim_cur != RLIM_INFINITY &&
        static_cast<rlim_t>(compte.total) > limite.rlim_cur)
        return {code_ecriture(EFBIG), 0};
    // A file system without fallocate (some network ones) is written
    // without the reservation.
    if (compte.total > 0 && fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, compte.total) != 0 && errno != EOPNOTSUPP &&
        errno != ENOSYS) {
        e = errno;
        // A reservation that fails half-way may keep blocks past the end:
        // given back. The error told stays the reservation's.
        [[maybe_unused]] const int tronque = ftruncate(fd, st.st_size);
        return {code_ecriture(e), 0};
    }
    // An earlier save that was cut left the file marked: its copy, if
    // any, holds the table it had, and is kept as it is.
    unsigned char premier = 0;
    bool avec_copie;
    if (pread(fd, &premier, 1, 0) == 1 && premier == static_cast<unsigned char>(marque_interrompue))
        avec_copie = nom_copie_ancienne(copie, sizeof copie) && access(copie, F_OK) == 0;
    else if (!(avec_copie = copie_l_ancien(fd, st)) && nom_copie_ancienne(copie, sizeof copie))
        (void)unlink(copie);  // an older copy must not stand for this file's table

    e = ecrit_premier(fd, static_cast<unsigned char>(marque_interrompue));
    if (e == 0) {
        if (lseek(fd, 1, SEEK_SET) != 1) e = errno;
        sortie s{fd, 0, 0, 0};
        s.debut = 1;
        if (e == 0) ecrit_tableau(s);
        if (e == 0) e = s.erreur;
        if (e == 0 && ftruncate(fd, s.total) != 0) e = errno;
        if (e == 0) e = synchronise(fd);
        if (e == 0) e = ecrit_premier(fd, s.premier);
    }
    // Kept after a failure: the file is marked, and the copy is what a
    // read of it gives.
    if (e == 0 && avec_copie) {
        unlink(copie);
        if (synchro_disque) (void)synchronise_repertoire();
    }
    return {e == 0 ? fichier_ok : code_ecriture(e), 0};
}

}  // namespace fichier_interne

}  // namespace VORANDE_EDITION
