// The save over the old file itself, where a new file cannot take its
// place (other hard links, an owner a new file cannot have, a directory
// the user may not write).
#include "donnees/fichier.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "donnees/fichier_interne.h"

inline namespace VORANDE_EDITION {

namespace fichier_interne {

// Over the old file itself: what a new file cannot do, it keeps its hard
// links, owner and group. The room is reserved before a byte changes,
// so a full disk or a size limit fails with the old content whole; only
// a failure in the middle of the writing (an I/O error) can leave it
// cut.
resultat_fichier ecrit_sur_place() {
    const int fd = open(cible, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return {code_creation(errno), 0};
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return {fichier_special, 0};
    }
    sortie compte{-1, 0, 0, 0};
    ecrit_tableau(compte);
    int e = 0;
    // A file system without fallocate (some network ones) is written
    // without the reservation.
    if (compte.total > 0 && fallocate(fd, 0, 0, compte.total) != 0 && errno != EOPNOTSUPP && errno != ENOSYS) {
        e = errno;
        // A reservation that fails half-way may have lengthened the file
        // with zeros, which the reader would refuse. The error told stays
        // the reservation's.
        [[maybe_unused]] const int tronque = ftruncate(fd, st.st_size);
    }
    if (e == 0) {
        sortie s{fd, 0, 0, 0};
        ecrit_tableau(s);
        e = s.erreur;
        if (e == 0 && ftruncate(fd, s.total) != 0) e = errno;
    }
    e = termine_ecriture(fd, e);
    return {e == 0 ? fichier_ok : code_ecriture(e), 0};
}

}  // namespace fichier_interne

}  // namespace VORANDE_EDITION
