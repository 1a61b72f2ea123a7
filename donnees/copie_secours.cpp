// The emergency copy, made when the program ends with counts not yet
// saved: a new file, never one that exists. The recovery copy, kept up to
// date while counts are typed. What the end of the program says of both.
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
#include "toolkit/ecran/cp437.h"

inline namespace VORANDE_EDITION {

using namespace fichier_interne;

namespace {

#if defined(VORANDE_CERCLES)
constexpr char nom_programme[] = "vorande10";
// The name prompt takes any name: the program's and the process's,
// vorande10-secours-PID.txt, then -PID-2.txt up to -PID-9.txt.
constexpr int noms_par_dossier = 9;

int nom_copie(char* chemin, std::size_t taille, const char* dossier, const char* barre, const char* racine, int k) {
    char suffixe[16] = "";
    if (k > 0) std::snprintf(suffixe, sizeof suffixe, "-%d", k + 1);
    return std::snprintf(chemin, taille, "%s%s%s-%s-%ld%s.txt", dossier, barre, nom_programme, racine,
                         static_cast<long>(getpid()), suffixe);
}
constexpr char noms_pris[] = "vorande10-secours-PID.txt \u00E0 -PID-9.txt";
#else
constexpr char nom_programme[] = "vorande02";
// The browser takes eight characters and three after the dot: a name it
// can read back as typed, secours.txt, then secours1.txt to secour99.txt.
constexpr int noms_par_dossier = 100;

int nom_copie(char* chemin, std::size_t taille, const char* dossier, const char* barre, const char* racine, int k) {
    char numero[4] = "";
    if (k > 0) std::snprintf(numero, sizeof numero, "%d", k);
    const int garde = 8 - static_cast<int>(std::strlen(numero));
    return std::snprintf(chemin, taille, "%s%s%.*s%s.txt", dossier, barre, garde, racine, numero);
}
constexpr char noms_pris[] = "secours.txt \u00E0 secour99.txt";
#endif

const char* barre_apres(const char* dossier) {
    const std::size_t n = std::strlen(dossier);
    return n > 0 && dossier[n - 1] == '/' ? "" : "/";
}

// A new file for the copy in dossier, never one that exists (nor a
// symbolic link): its descriptor, or -1 and errno (EEXIST: every name is
// taken). chemin gets its name.
int cree_copie(const char* dossier, char* chemin, std::size_t taille) {
    const char* barre = barre_apres(dossier);
    for (int k = 0; k < noms_par_dossier; ++k) {
        const int ecrits = nom_copie(chemin, taille, dossier, barre, "secours", k);
        if (ecrits < 0 || static_cast<std::size_t>(ecrits) >= taille) {
            errno = ENAMETOOLONG;
            return -1;
        }
        const int fd = open(chemin, O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

bool noms_epuises = false;  // the last ecriture_secours found every name taken, in every folder

// The recovery copy: its path once it has one ("" until its first
// write), and the table it holds, to tell whether it is behind.
char chemin_recup[PATH_MAX + 64] = "";
char temporaire_recup[PATH_MAX + 64];
int16_t tableau_recup[lignes_tableau][colonnes_tableau];
int16_t x_recup = -1, y_recup = -1;
#if defined(VORANDE_CERCLES)
int16_t diametre_recup = -1;
#endif

int synchronise_dossier(const char* chemin) {
    char dossier[PATH_MAX + 64];
    std::snprintf(dossier, sizeof dossier, "%s", chemin);
    char* barre = std::strrchr(dossier, '/');
    if (barre == nullptr) return 0;
    barre[barre == dossier ? 1 : 0] = '\0';
    const int fd = open(dossier, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return 0;
    const int e = fsync(fd) != 0 && errno != EINVAL ? errno : 0;
    close(fd);
    return e;
}

// The table written to a temporary file in dossier, synced, then given
// the copy's name: its own, or the first free one at the first write
// (link never replaces a name that exists). 0, or errno.
int ecrit_recuperation_dans(const char* dossier) {
    const char* barre = barre_apres(dossier);
    char rep[PATH_MAX + 2];
    const int n = std::snprintf(rep, sizeof rep, "%s%s", dossier, barre);
    if (n < 0 || static_cast<std::size_t>(n) >= sizeof rep) return ENAMETOOLONG;
    // Named as the saves' temporary files are, so that what a killed run
    // left in the folder is told from a living one's and removed, as the
    // first copy into a folder does.
    if (chemin_recup[0] == '\0') nettoie_temporaires_dans(rep);
    const int fd = cree_temporaire_dans(rep, temporaire_recup, sizeof temporaire_recup);
    if (fd < 0) return errno;
    const mode_t masque = umask(0);
    umask(masque);
    (void)fchmod(fd, 0666 & ~masque);
    sortie s{fd, 0, 0, 0};
    ecrit_tableau(s);
    int e = termine_ecriture(fd, s.erreur);
    if (e == 0 && chemin_recup[0] != '\0') {
        if (rename(temporaire_recup, chemin_recup) != 0) e = errno;
    } else if (e == 0) {
        e = EEXIST;
        for (int k = 0; k < noms_par_dossier && e == EEXIST; ++k) {
            const int m = nom_copie(chemin_recup, sizeof chemin_recup, dossier, barre, "recup", k);
            if (m < 0 || static_cast<std::size_t>(m) >= sizeof chemin_recup) e = ENAMETOOLONG;
            else e = link(temporaire_recup, chemin_recup) == 0 ? 0 : errno;
        }
        if (e != 0) chemin_recup[0] = '\0';
    }
    (void)unlink(temporaire_recup);  // after link, or after a failure; gone after rename
    if (e == 0 && synchro_disque) e = synchronise_dossier(chemin_recup);
    return e;
}

// The tables read from the copy of their older table (a save in place
// that was cut), for the end of the program to say so.
constexpr int tables_anciennes_max = 4;
char tables_anciennes[tables_anciennes_max][sizeof nom_utf8];
int nombre_tables_anciennes = 0;

}  // namespace

resultat_fichier ecriture_secours(char* chemin, std::size_t taille) {
    if (chemin == nullptr || taille == 0) return {fichier_creation, 0};
    char courant[PATH_MAX];
    const char* dossiers[] = {getcwd(courant, sizeof courant) != nullptr ? courant : ".", std::getenv("HOME")};
    resultat_fichier r{fichier_creation, 0};
    noms_epuises = true;
    for (const char* dossier : dossiers) {
        if (dossier == nullptr || dossier[0] == '\0') continue;
        const int fd = cree_copie(dossier, chemin, taille);
        if (fd < 0) {
            noms_epuises = noms_epuises && errno == EEXIST;
            r = {code_creation(errno), 0};
            continue;
        }
        noms_epuises = false;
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

resultat_fichier ecriture_recuperation() {
    int e = 0;
    if (chemin_recup[0] != '\0') {
        char dossier[sizeof chemin_recup];
        std::snprintf(dossier, sizeof dossier, "%s", chemin_recup);
        char* barre = std::strrchr(dossier, '/');
        if (barre != nullptr) barre[barre == dossier ? 1 : 0] = '\0';
        e = ecrit_recuperation_dans(barre != nullptr ? dossier : ".");
    } else {
        char courant[PATH_MAX];
        const char* dossiers[] = {getcwd(courant, sizeof courant) != nullptr ? courant : ".", std::getenv("HOME")};
        e = ENOENT;
        for (const char* dossier : dossiers) {
            if (dossier == nullptr || dossier[0] == '\0') continue;
            if ((e = ecrit_recuperation_dans(dossier)) == 0) break;
        }
    }
    if (e != 0) return {code_ecriture(e), 0};
    std::memcpy(tableau_recup, tableau, sizeof tableau);
    x_recup = xfintab;
    y_recup = yfintab;
#if defined(VORANDE_CERCLES)
    diametre_recup = varcercle;
#endif
    return {fichier_ok, 0};
}

bool recuperation_en_retard() {
    if (!table_modifiee()) return false;
    const int x = xfintab, y = yfintab;
#if defined(VORANDE_CERCLES)
    if (varcercle != diametre_recup) return true;
#endif
    if (chemin_recup[0] == '\0' || x != x_recup || y != y_recup) return true;
    for (int l = 1; l <= y; ++l)
        if (std::memcmp(&tableau[l][1], &tableau_recup[l][1], static_cast<std::size_t>(x) * sizeof tableau[0][0]) != 0)
            return true;
    return false;
}

void retire_recuperation() {
    if (chemin_recup[0] == '\0') return;
    (void)unlink(chemin_recup);
    if (synchro_disque) (void)synchronise_dossier(chemin_recup);
    chemin_recup[0] = '\0';
    x_recup = y_recup = -1;
}

const char* chemin_recuperation() { return chemin_recup; }

void fichier_interne::note_table_ancienne(const char* nom) {
    for (int i = 0; i < nombre_tables_anciennes; ++i)
        if (std::strcmp(tables_anciennes[i], nom) == 0) return;
    if (nombre_tables_anciennes == tables_anciennes_max) return;
    std::snprintf(tables_anciennes[nombre_tables_anciennes++], sizeof tables_anciennes[0], "%s", nom);
}

void sauvegarde_urgence() {
    for (int i = 0; i < nombre_tables_anciennes; ++i)
        std::fprintf(stderr,
                     "%s : %s : derni\u00E8re sauvegarde interrompue, le tableau lu \u00E9tait le pr\u00E9c\u00E9dent\n",
                     nom_programme, tables_anciennes[i]);
    if (!table_modifiee()) {
        retire_recuperation();
        return;
    }
    static char chemin[PATH_MAX + 64];
    const resultat_fichier r = ecriture_secours(chemin, sizeof chemin);
    if (r.code == fichier_ok) {
        std::fprintf(stderr, "%s : comptages non enregistr\u00E9s, copie de secours : %s\n", nom_programme, chemin);
        retire_recuperation();  // the emergency copy is the later one
        return;
    }
    // The texts are CP437, for the screen.
    const char* texte = message_fichier(r);
    char raison[64 * cp437::utf8_par_code + 1];
    if (noms_epuises)
        std::snprintf(raison, sizeof raison, "noms %s tous pris", noms_pris);
    else
        cp437::vers_utf8(texte, std::strlen(texte), raison, sizeof raison);
    if (chemin_recup[0] != '\0')
        std::fprintf(stderr,
                     "%s : copie de secours impossible (%s), derni\u00E8re copie de r\u00E9cup\u00E9ration : %s\n",
                     nom_programme, raison, chemin_recup);
    else
        std::fprintf(stderr, "%s : comptages non enregistr\u00E9s perdus, copie de secours impossible (%s)\n",
                     nom_programme, raison);
}

}  // namespace VORANDE_EDITION
