// The emergency copy, made when the program ends on a hang-up or SIGTERM
// with counts not yet saved: a new file, never one that exists.
#include "donnees/fichier.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "donnees/donnees.h"
#include "donnees/fichier_interne.h"
#include "toolkit/ecran/cp437.h"

inline namespace VORANDE_EDITION {

using namespace fichier_interne;

namespace {

#if defined(VORANDE_CERCLES)
constexpr char nom_programme[] = "vorande10";
// The name prompt takes any name: the program's and the process's,
// vorande10-secours-PID.txt, then -PID-2.txt up to -PID-9.txt.
constexpr int noms_par_dossier = 9;

int nom_copie(char* chemin, std::size_t taille, const char* dossier, const char* barre, int k) {
    char suffixe[16] = "";
    if (k > 0) std::snprintf(suffixe, sizeof suffixe, "-%d", k + 1);
    return std::snprintf(chemin, taille, "%s%s%s-secours-%ld%s.txt", dossier, barre, nom_programme,
                         static_cast<long>(getpid()), suffixe);
}
#else
constexpr char nom_programme[] = "vorande02";
// The browser takes eight characters and three after the dot: a name it
// can read back as typed, secours.txt, then secours1.txt to secour99.txt.
constexpr int noms_par_dossier = 100;

int nom_copie(char* chemin, std::size_t taille, const char* dossier, const char* barre, int k) {
    char numero[4] = "";
    if (k > 0) std::snprintf(numero, sizeof numero, "%d", k);
    const int garde = 8 - static_cast<int>(std::strlen(numero));
    return std::snprintf(chemin, taille, "%s%s%.*s%s.txt", dossier, barre, garde, "secours", numero);
}
#endif

// A new file for the copy in dossier, never one that exists (nor a
// symbolic link): its descriptor, or -1 and errno. chemin gets its name.
int cree_copie(const char* dossier, char* chemin, std::size_t taille) {
    const std::size_t n = std::strlen(dossier);
    const char* barre = n > 0 && dossier[n - 1] == '/' ? "" : "/";
    for (int k = 0; k < noms_par_dossier; ++k) {
        const int ecrits = nom_copie(chemin, taille, dossier, barre, k);
        if (ecrits < 0 || static_cast<std::size_t>(ecrits) >= taille) {
            errno = ENAMETOOLONG;
            return -1;
        }
        const int fd = open(chemin, O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

}  // namespace

resultat_fichier ecriture_secours(char* chemin, std::size_t taille) {
    if (chemin == nullptr || taille == 0) return {fichier_creation, 0};
    char courant[PATH_MAX];
    const char* dossiers[] = {getcwd(courant, sizeof courant) != nullptr ? courant : ".", std::getenv("HOME")};
    resultat_fichier r{fichier_creation, 0};
    for (const char* dossier : dossiers) {
        if (dossier == nullptr || dossier[0] == '\0') continue;
        const int fd = cree_copie(dossier, chemin, taille);
        if (fd < 0) {
            r = {code_creation(errno), 0};
            continue;
        }
        sortie s{fd, 0, 0, 0};
        ecrit_tableau(s);
        const int e = termine_ecriture(fd, s.erreur);
        if (e == 0) return {fichier_ok, 0};
        unlink(chemin);  // made by this call: a cut copy is of no use
        r = {code_ecriture(e), 0};
    }
    chemin[0] = '\0';
    return r;
}

void sauvegarde_urgence() {
    if (!table_modifiee()) return;
    static char chemin[PATH_MAX + 64];
    const resultat_fichier r = ecriture_secours(chemin, sizeof chemin);
    if (r.code == fichier_ok) {
        std::fprintf(stderr, "%s : comptages non enregistr\u00E9s, copie de secours : %s\n", nom_programme, chemin);
        return;
    }
    // The texts are CP437, for the screen.
    const char* texte = message_fichier(r);
    char raison[64 * cp437::utf8_par_code + 1];
    cp437::vers_utf8(texte, std::strlen(texte), raison, sizeof raison);
    std::fprintf(stderr, "%s : comptages non enregistr\u00E9s perdus, copie de secours impossible (%s)\n",
                 nom_programme, raison);
}

}  // namespace VORANDE_EDITION
