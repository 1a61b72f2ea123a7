#include "rapport/temporaire.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace {

// A file with no name in `dossier`; where its file system has no unnamed
// files, a named one removed at once.
int descripteur_dans(const char* dossier) {
    const int fd = open(dossier, O_RDWR | O_TMPFILE | O_CLOEXEC, 0600);
    if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR)) return fd;
    std::string modele = std::string(dossier) + "/.vorande-rapport-XXXXXX";
    const int nomme = mkostemp(modele.data(), O_CLOEXEC);
    if (nomme >= 0) unlink(modele.c_str());
    return nomme;
}

}  // namespace

std::FILE* flux_temporaire() {
    // A TMPDIR that refuses (gone, read-only, full of inodes) is passed
    // over rather than failing a report that /tmp can hold.
    const char* dossier = std::getenv("TMPDIR");
    if (dossier != nullptr && *dossier != '\0') {
        const int fd = descripteur_dans(dossier);
        if (fd >= 0) {
            if (std::FILE* f = fdopen(fd, "w+")) return f;
            close(fd);
        }
    }
    return std::tmpfile();
}
