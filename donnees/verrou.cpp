// What the saves and the reader share with other programs: the lock that
// keeps a save and a read of one file apart, and the temporary files a
// save makes beside its target, with the removal of those that a killed
// save left.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "donnees/fichier.h"
#include "donnees/fichier_interne.h"

inline namespace VORANDE_EDITION {

int attente_verrou_ms = 3000;

namespace fichier_interne {

namespace {

long long millisecondes() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// The step of the wait: short enough that a save ending is seen at once.
constexpr long pas_attente_ms = 50;

}  // namespace

code_fichier verrouille(int fd, short type) {
    struct flock l {};
    l.l_type = type;
    l.l_whence = SEEK_SET;
    const long long fin = millisecondes() + attente_verrou_ms;
    for (;;) {
        if (fcntl(fd, F_OFD_SETLK, &l) == 0) return fichier_ok;
        if (errno == EINTR) continue;
        // EINVAL, ENOLCK: a system or a file system without these locks.
        if (errno != EAGAIN && errno != EACCES) return fichier_ok;
        const long long reste = fin - millisecondes();
        if (reste <= 0) return fichier_occupe;
        const long pas = reste < pas_attente_ms ? static_cast<long>(reste) : pas_attente_ms;
        const timespec t{0, pas * 1000000L};
        nanosleep(&t, nullptr);  // a signal cuts it short: the clock decides
    }
}

namespace {

constexpr char prefixe[] = ".vorande-";
constexpr std::size_t longueur_hote = 64;

// This host's name as it goes into the names: only letters, digits and
// ".-_", so that it cannot hold a '/'.
const char* hote() {
    static char nom[longueur_hote + 1];
    if (nom[0] != '\0') return nom;
    char brut[256] = "";
    if (gethostname(brut, sizeof brut - 1) != 0 || brut[0] == '\0') std::strcpy(brut, "localhost");
    std::size_t n = 0;
    for (const char* c = brut; *c != '\0' && n < longueur_hote; ++c) {
        const char o = *c;
        const bool garde = (o >= 'a' && o <= 'z') || (o >= 'A' && o <= 'Z') || (o >= '0' && o <= '9') || o == '.' ||
                           o == '-' || o == '_';
        nom[n++] = garde ? o : '_';
    }
    nom[n] = '\0';
    return nom;
}

// Field 22 of /proc/PID/stat: when the process started, in clock ticks
// since the boot. A pid used again by a later process has another one.
enum class processus { lu, absent, inconnu };
processus debut_processus(long pid, unsigned long long& debut) {
    char chemin[48];
    std::snprintf(chemin, sizeof chemin, "/proc/%ld/stat", pid);
    const int fd = open(chemin, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? processus::absent : processus::inconnu;
    char texte[1024];
    ssize_t n;
    do n = read(fd, texte, sizeof texte - 1);
    while (n < 0 && errno == EINTR);
    const int e = errno;
    close(fd);
    if (n < 0 && e == ESRCH) return processus::absent;  // ended between the open and the read
    if (n <= 0) return processus::inconnu;
    texte[n] = '\0';
    // The command name (field 2) is in parentheses and may hold blanks
    // and parentheses: the fields after it follow the last ')'.
    const char* p = std::strrchr(texte, ')');
    if (p == nullptr) return processus::inconnu;
    ++p;
    for (int champ = 3; champ < 22; ++champ) {
        while (*p == ' ') ++p;
        while (*p != ' ' && *p != '\0') ++p;
    }
    char* fin = nullptr;
    debut = std::strtoull(p, &fin, 10);
    return fin != p ? processus::lu : processus::inconnu;
}

// This process's start, or false when /proc cannot tell it: then no other
// process's end can be told either, and nothing is removed.
bool mon_debut(unsigned long long& debut) {
    static int connu = -1;
    static unsigned long long valeur = 0;
    if (connu < 0) connu = debut_processus(static_cast<long>(getpid()), valeur) == processus::lu ? 1 : 0;
    debut = valeur;
    return connu == 1;
}

// The digits that end texte[0..n), as a number; longueur gets how many.
bool nombre_final(const char* texte, std::size_t n, unsigned long long& valeur, std::size_t& longueur) {
    longueur = 0;
    while (longueur < n && texte[n - 1 - longueur] >= '0' && texte[n - 1 - longueur] <= '9') ++longueur;
    if (longueur == 0 || longueur > 19) return false;
    valeur = std::strtoull(texte + n - longueur, nullptr, 10);
    return true;
}

// True for the name of a temporary file of this host whose process has
// ended: ".vorande-HOST-PID-START-XXXXXX".
bool temporaire_abandonne(const char* nom) {
    const std::size_t lp = sizeof prefixe - 1;
    if (std::strncmp(nom, prefixe, lp) != 0) return false;
    const char* reste = nom + lp;
    std::size_t n = std::strlen(reste);
    if (n < 7 || reste[n - 7] != '-') return false;  // "-XXXXXX" of mkostemp
    n -= 7;
    unsigned long long debut = 0, pid = 0;
    std::size_t k = 0;
    if (!nombre_final(reste, n, debut, k) || n <= k || reste[n - k - 1] != '-') return false;
    n -= k + 1;
    if (!nombre_final(reste, n, pid, k) || n <= k || reste[n - k - 1] != '-') return false;
    n -= k + 1;
    const char* h = hote();
    if (n != std::strlen(h) || std::strncmp(reste, h, n) != 0) return false;  // another host's: never
    if (pid == 0 || pid > 4194304) return false;
    unsigned long long actuel = 0;
    switch (debut_processus(static_cast<long>(pid), actuel)) {
        case processus::lu: return actuel != debut;
        case processus::absent: return true;
        case processus::inconnu: return false;  // left, in doubt
    }
    return false;
}

}  // namespace

int cree_temporaire_dans(const char* rep, char* nom, std::size_t taille) {
    unsigned long long debut = 0;
    (void)mon_debut(debut);
    const int ecrits = std::snprintf(nom, taille, "%s%s%s-%ld-%llu-XXXXXX", rep, prefixe, hote(),
                                     static_cast<long>(getpid()), debut);
    if (ecrits < 0 || static_cast<std::size_t>(ecrits) >= taille) {
        errno = ENAMETOOLONG;
        return -1;
    }
    return mkostemp(nom, O_CLOEXEC);
}

int cree_temporaire(char* nom, std::size_t taille) {
    char rep[PATH_MAX];
    std::memcpy(rep, cible, longueur_rep);
    rep[longueur_rep] = '\0';
    return cree_temporaire_dans(rep, nom, taille);
}

void nettoie_temporaires() {
    char rep[PATH_MAX];
    if (longueur_rep == 0) {
        std::strcpy(rep, ".");
    } else {
        std::memcpy(rep, cible, longueur_rep);
        rep[longueur_rep] = '\0';
    }
    nettoie_temporaires_dans(rep);
}

void nettoie_temporaires_dans(const char* rep) {
    unsigned long long debut = 0;
    if (!mon_debut(debut)) return;
    const int fd = open(rep, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    DIR* d = fdopendir(fd);
    if (d == nullptr) {
        close(fd);
        return;
    }
    while (const dirent* e = readdir(d)) {
        if (!temporaire_abandonne(e->d_name)) continue;
        struct stat st;
        if (fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
            (void)unlinkat(fd, e->d_name, 0);  // another user's, in a sticky directory: left
    }
    closedir(d);
}

}  // namespace fichier_interne

}  // namespace VORANDE_EDITION
