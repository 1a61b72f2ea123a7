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
#include "toolkit/cp437.h"

inline namespace VORANDE_EDITION {

bool synchro_disque = true;

namespace {

// ---------------------------------------------------------------- name

// nomfichier is CP437 as typed; the file system wants UTF-8.
char nom_utf8[taille_nomfichier * cp437::utf8_par_code + 1];

// The grid edition's browser pads the name part with blanks up to its dot
// ("AB      .DAT"); those blanks are not part of the name on disk. A name
// part of blanks only keeps them: it has nothing else.
bool bourrage(std::size_t i) {
    bool apres_caractere = false;
    for (std::size_t k = 0; k < i; ++k) apres_caractere = apres_caractere || nomfichier[k] != ' ';
    if (!apres_caractere) return false;
    while (i < taille_nomfichier && nomfichier[i] == ' ') ++i;
    return i < taille_nomfichier && nomfichier[i] == '.';
}

// False when the name is empty.
bool convertit_nom() {
    char nom[taille_nomfichier];
    std::size_t n = 0;
    for (std::size_t i = 0; i < taille_nomfichier && nomfichier[i] != '\0'; ++i)
        if (nomfichier[i] != ' ' || !bourrage(i)) nom[n++] = nomfichier[i];
    return cp437::vers_utf8(nom, n, nom_utf8, sizeof nom_utf8) > 0;
}

// ---------------------------------------------------------------- reading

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

// Dimensions the table holds and, in the circle edition, the grid of the
// diameter (9 x 11 at 25 cm, 5 x 5 at 50 cm): the circle screens can show
// no other. The writer checks them too, so that it never writes a file
// the reader would refuse.
bool colonnes_valides(int x) { return x >= 0 && x <= colonnes_max; }
bool lignes_valides(int y) { return y >= 0 && y <= lignes_max; }
#if defined(VORANDE_CERCLES)
bool diametre_valide(int d) { return d == 25 || d == 50; }
bool grille_du_diametre(int d, int x, int y) { return d == 25 ? x == 9 && y == 11 : x == 5 && y == 5; }
#endif

// The table being read; tableau takes it only once the whole file checks.
int16_t brouillon[lignes_tableau][colonnes_tableau];
int16_t brouillon_x, brouillon_y;
#if defined(VORANDE_CERCLES)
int16_t brouillon_diametre;
#endif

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
    brouillon_diametre = static_cast<int16_t>(v);
#endif
    if ((c = lit_nombre(f, v, ligne)) != fichier_ok) return {c, ligne};
    if (!colonnes_valides(v)) return {fichier_dimensions, ligne};
    brouillon_x = static_cast<int16_t>(v);
    if ((c = lit_nombre(f, v, ligne)) != fichier_ok) return {c, ligne};
    if (!lignes_valides(v)) return {fichier_dimensions, ligne};
    brouillon_y = static_cast<int16_t>(v);
#if defined(VORANDE_CERCLES)
    if (!grille_du_diametre(brouillon_diametre, brouillon_x, brouillon_y)) return {fichier_dimensions, ligne};
#endif
    std::memset(brouillon, 0, sizeof brouillon);
    for (int l = 1; l <= brouillon_y; ++l)
        for (int col = 1; col <= brouillon_x; ++col) {
            if ((c = lit_nombre(f, v, ligne)) != fichier_ok) return {c, ligne};
            brouillon[l][col] = static_cast<int16_t>(v);
        }
    saute_espaces(f);
    if (f.panne != fichier_ok) return {f.panne, 0};
    if (regarde(f) != fin_de_flux) return {fichier_en_trop, f.ligne};
    return {fichier_ok, 0};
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

// ---------------------------------------------------------------- writing

unsigned char tampon_ecriture[16384];

struct sortie {
    int fd;         // -1: count the bytes only
    std::size_t n;  // bytes waiting in tampon_ecriture
    int erreur;     // errno of the first failure, 0 while all is well
    off_t total;    // bytes passed on so far
};

void vide(sortie& s) {
    std::size_t fait = s.fd < 0 ? s.n : 0;
    while (s.erreur == 0 && fait < s.n) {
        const ssize_t k = write(s.fd, tampon_ecriture + fait, s.n - fait);
        if (k > 0)
            fait += static_cast<std::size_t>(k);
        else if (k == 0)
            s.erreur = EIO;  // no progress: give up rather than spin
        else if (errno != EINTR)
            s.erreur = errno;
    }
    s.total += static_cast<off_t>(fait);
    s.n = 0;
}

// Room for the longest item (a number of 6 characters, a blank, CR LF).
void reserve(sortie& s) {
    if (s.n + 16 > sizeof tampon_ecriture) vide(s);
}

// v right-aligned in `largeur` characters, as "%*d" writes it.
void ajoute_nombre(sortie& s, int v, int largeur) {
    reserve(s);
    char chiffres[8];
    int k = 0;
    unsigned u = v < 0 ? 0u - static_cast<unsigned>(v) : static_cast<unsigned>(v);
    do chiffres[k++] = static_cast<char>('0' + u % 10);
    while ((u /= 10) != 0);
    if (v < 0) chiffres[k++] = '-';
    for (int i = k; i < largeur; ++i) tampon_ecriture[s.n++] = ' ';
    while (k > 0) tampon_ecriture[s.n++] = static_cast<unsigned char>(chiffres[--k]);
}

void ajoute(sortie& s, char c) {
    reserve(s);
    tampon_ecriture[s.n++] = static_cast<unsigned char>(c);
}

void fin_de_ligne(sortie& s) {
    ajoute(s, '\r');
    ajoute(s, '\n');
}

void ecrit_tableau(sortie& s) {
#if defined(VORANDE_CERCLES)
    ajoute_nombre(s, varcercle, 3);
    fin_de_ligne(s);
#endif
    ajoute_nombre(s, xfintab, 5);
    ajoute(s, ' ');
    ajoute_nombre(s, yfintab, 5);
    fin_de_ligne(s);
    for (int l = 1; l <= yfintab; ++l) {
        for (int c = 1; c <= xfintab; ++c) {
            ajoute_nombre(s, tableau[l][c], 4);
            ajoute(s, ' ');
        }
        fin_de_ligne(s);
    }
    vide(s);
}

code_fichier code_creation(int e) {
    switch (e) {
        case EACCES:
        case EPERM:
        case EROFS: return fichier_acces_refuse;
        case ENOSPC:
        case EDQUOT: return fichier_disque_plein;
        default: return fichier_creation;
    }
}

code_fichier code_ecriture(int e) {
    return e == ENOSPC || e == EDQUOT ? fichier_disque_plein : fichier_ecriture;
}

// The file to write: nom_utf8 with its symbolic links followed, whether
// or not the file they end at exists. Relative links are taken from the
// directory of the link, as the system does.
char cible[PATH_MAX];
char lien[PATH_MAX];
constexpr int liens_max = 40;  // as the system's own limit

// 0, or the errno of the failure (ELOOP, ENAMETOOLONG, ...).
int suit_les_liens() {
    const std::size_t n = std::strlen(nom_utf8);
    if (n >= sizeof cible) return ENAMETOOLONG;
    std::memcpy(cible, nom_utf8, n + 1);
    for (int tours = 0;; ++tours) {
        struct stat st;
        if (lstat(cible, &st) != 0 || !S_ISLNK(st.st_mode)) return 0;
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

char temporaire[PATH_MAX + 32];
constexpr char suffixe_temporaire[] = ".vorande-XXXXXX";
std::size_t longueur_rep;  // of cible's directory, with its '/'

// Ends a write on fd: the bytes on disk, then the descriptor closed.
int termine_ecriture(int fd, int erreur) {
    if (erreur == 0 && synchro_disque && fsync(fd) != 0) erreur = errno;
    if (close(fd) != 0 && erreur == 0) erreur = errno;
    return erreur;
}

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

enum class issue { faite, echec, sur_place };

// To a new file beside the old one, which takes its place once complete.
// `ancien`: the old file, when there is one.
issue ecrit_a_cote(const struct stat* ancien, mode_t mode, resultat_fichier& r) {
    if (longueur_rep + sizeof suffixe_temporaire > sizeof temporaire) {
        r = {fichier_creation, 0};
        return ancien != nullptr ? issue::sur_place : issue::echec;
    }
    std::memcpy(temporaire, cible, longueur_rep);
    std::memcpy(temporaire + longueur_rep, suffixe_temporaire, sizeof suffixe_temporaire);
    const int fd = mkostemp(temporaire, O_CLOEXEC);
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
    if (synchro_disque) {
        // Makes the rename itself durable. The new file is in place
        // already; a directory that cannot be synced changes nothing.
        temporaire[longueur_rep] = '\0';
        const int rep = open(longueur_rep > 0 ? temporaire : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (rep >= 0) {
            (void)fsync(rep);
            close(rep);
        }
    }
    r = {fichier_ok, 0};
    return issue::faite;
}

// ---------------------------------------------------------------- emergency copy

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

resultat_fichier lecture_disc() {
    if (!convertit_nom()) return {fichier_nom_vide, 0};
    // O_NONBLOCK: a pipe must not hang the program before fstat refuses it.
    const int fd = open(nom_utf8, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return {code_ouverture(errno), 0};
    struct stat st;
    resultat_fichier r{fichier_ok, 0};
    if (fstat(fd, &st) != 0)
        r = {fichier_lecture, 0};
    else if (S_ISDIR(st.st_mode))
        r = {fichier_repertoire, 0};
    else if (!S_ISREG(st.st_mode))
        r = {fichier_special, 0};
    else {
        flux f{fd, 0, 0, 0, 1, false, fichier_ok};
        r = analyse(f);
        struct stat fin;
        if (f.panne != fichier_ok)
            r = {f.panne, 0};  // not the content's fault
        else if (fstat(fd, &fin) != 0)
            r = {fichier_lecture, 0};
        else if (fin.st_size != st.st_size || fin.st_mtim.tv_sec != st.st_mtim.tv_sec ||
                 fin.st_mtim.tv_nsec != st.st_mtim.tv_nsec)
            r = {fichier_modifie, 0};  // a save in progress elsewhere, or an editor's
    }
    close(fd);
    if (r.code != fichier_ok) return r;

    static_assert(sizeof tableau == sizeof brouillon);
    std::memcpy(tableau, brouillon, sizeof tableau);
    xfintab = brouillon_x;
    yfintab = brouillon_y;
#if defined(VORANDE_CERCLES)
    varcercle = brouillon_diametre;
#endif
    marque_table_sauvee();
    return r;
}

resultat_fichier ecriture_disc() {
    if (!convertit_nom()) return {fichier_nom_vide, 0};
#if defined(VORANDE_CERCLES)
    if (!diametre_valide(varcercle)) return {fichier_diametre, 0};
    if (!grille_du_diametre(varcercle, xfintab, yfintab)) return {fichier_dimensions, 0};
#endif
    if (!colonnes_valides(xfintab) || !lignes_valides(yfintab)) return {fichier_dimensions, 0};

    if (const int e = suit_les_liens(); e != 0) return {code_creation(e), 0};
    const char* barre = std::strrchr(cible, '/');
    longueur_rep = barre != nullptr ? static_cast<std::size_t>(barre - cible) + 1 : 0;

    struct stat st;
    const bool existe = lstat(cible, &st) == 0;
    if (!existe && errno != ENOENT) return {code_creation(errno), 0};
    mode_t mode;
    if (existe) {
        if (S_ISDIR(st.st_mode)) return {fichier_repertoire, 0};
        if (!S_ISREG(st.st_mode)) return {fichier_special, 0};
        // A write-protected file stays protected, as when it was opened
        // for writing in place.
        if (faccessat(AT_FDCWD, cible, W_OK, AT_EACCESS) != 0) return {code_creation(errno), 0};
        mode = st.st_mode & 07777;
    } else {
        const mode_t masque = umask(0);
        umask(masque);
        mode = 0666 & ~masque;
    }

    // Other names of the file would keep the old content.
    resultat_fichier r{fichier_ok, 0};
    if ((existe && st.st_nlink > 1) || ecrit_a_cote(existe ? &st : nullptr, mode, r) == issue::sur_place)
        r = ecrit_sur_place();
    if (r.code == fichier_ok) marque_table_sauvee();
    return r;
}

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

const char* message_fichier(resultat_fichier r) {
    const char* texte = nullptr;
    bool avec_ligne = false;
    switch (r.code) {
        case fichier_ok: texte = "Opération réussie"_cp.c_str(); break;
        case fichier_nom_vide: texte = "Aucun nom de fichier"; break;
        case fichier_introuvable: texte = "Fichier introuvable"; break;
        case fichier_acces_refuse: texte = "Accès refusé"_cp.c_str(); break;
        case fichier_repertoire: texte = "Ce nom désigne un répertoire"_cp.c_str(); break;
        case fichier_special: texte = "Pas un fichier ordinaire"; break;
        case fichier_ouverture: texte = "Ouverture impossible"; break;
        case fichier_lecture: texte = "Erreur de lecture"; break;
        case fichier_trop_grand: texte = "Fichier trop volumineux"; break;
        case fichier_modifie: texte = "Fichier modifié pendant la lecture"_cp.c_str(); break;
        case fichier_incomplet: texte = "fichier incomplet", avec_ligne = true; break;
        case fichier_nombre_attendu: texte = "nombre attendu", avec_ligne = true; break;
        case fichier_hors_limites: texte = "nombre hors bornes", avec_ligne = true; break;
        case fichier_dimensions: texte = "dimensions fausses", avec_ligne = true; break;
        case fichier_diametre: texte = "diamètre invalide"_cp.c_str(), avec_ligne = true; break;
        case fichier_en_trop: texte = "données en trop"_cp.c_str(), avec_ligne = true; break;
        case fichier_creation: texte = "Création du fichier impossible"_cp.c_str(); break;
        case fichier_disque_plein: texte = "Disque plein"; break;
        case fichier_ecriture: texte = "Erreur d'écriture"_cp.c_str(); break;
        case fichier_remplacement: texte = "Remplacement impossible"; break;
    }
    if (texte == nullptr) return "Erreur inconnue";
    if (!avec_ligne) return texte;
    static char message[48];
    if (r.ligne > 0) {
        std::snprintf(message, sizeof message, "Ligne %d : %s", r.ligne, texte);
    } else {  // the writer's refusals: no line to show
        std::snprintf(message, sizeof message, "%s", texte);
        message[0] = static_cast<char>(message[0] - 'a' + 'A');
    }
    return message;
}

}  // namespace VORANDE_EDITION
