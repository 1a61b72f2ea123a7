// The count file, in the edition this executable is built for. Each test
// runs in a fresh directory of its own, with names relative to it, as a
// user types them.
#include <grp.h>
#include <linux/fs.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "donnees/donnees.h"
#include "etat_donnees.h"
#include "donnees/fichier.h"
#include "outils_fichier.h"
#include "ecriture_piegee.h"
#include "tests/fuzz/lecture_reference.h"

namespace fs = std::filesystem;

namespace {

void ecrit(const std::string& chemin, const std::string& octets) {
    std::ofstream(chemin, std::ios::binary) << octets;
}

// Nonzero everywhere, inside and outside the dimensions.
void remplit_motif() {
    for (int l = 0; l < lignes_tableau; ++l)
        for (int c = 0; c < colonnes_tableau; ++c) tableau[l][c] = static_cast<int16_t>(l * 131 + c * 7 + 1);
#if defined(VORANDE_CERCLES)
    varcercle = 25;
    xfintab = 9;
    yfintab = 11;
#else
    xfintab = 4;
    yfintab = 3;
#endif
}

// The bytes the writer must produce for the current table.
std::string attendu() {
    std::string s;
    char b[32];
#if defined(VORANDE_CERCLES)
    std::snprintf(b, sizeof b, "%3d\r\n", varcercle);
    s += b;
#endif
    std::snprintf(b, sizeof b, "%5d %5d\r\n", xfintab, yfintab);
    s += b;
    for (int l = 1; l <= yfintab; ++l) {
        for (int c = 1; c <= xfintab; ++c) {
            std::snprintf(b, sizeof b, "%4d ", tableau[l][c]);
            s += b;
        }
        s += "\r\n";
    }
    return s;
}

// ---------------------------------------------------------------- child processes

// The tests run as root in CI, where permissions forbid nothing: the
// cases that need a user who is not root run in a child process that
// drops to this uid and gid first.
constexpr uid_t uid_test = 65534;
constexpr gid_t gid_test = 65534;

// Gives a path of the test to the user the children run as.
void donne(const std::string& chemin) {
    if (geteuid() == 0) {
        ASSERT_EQ(lchown(chemin.c_str(), uid_test, gid_test), 0) << chemin;
    }
}

struct enfant {
    bool sans_privileges = true;          // drops to uid_test when root
    rlim_t limite_taille = RLIM_INFINITY;  // RLIMIT_FSIZE, bytes
};

// Runs corps in a child process, in the current directory, with the
// table and the name as they are here. Returns what corps returned, or
// "saute: ..." when the child could not become an unprivileged user.
std::string dans_un_enfant(const enfant& o, const std::function<std::string()>& corps) {
    int tube[2];
    if (pipe(tube) != 0) return "pipe: " + std::string(std::strerror(errno));
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0) return "fork: " + std::string(std::strerror(errno));
    if (pid == 0) {
        close(tube[0]);
        std::string rapport;
        if (o.limite_taille != RLIM_INFINITY) {
            // As in the programs: past the limit, write reports EFBIG.
            signal(SIGXFSZ, SIG_IGN);
            rlimit l{};
            getrlimit(RLIMIT_FSIZE, &l);
            l.rlim_cur = o.limite_taille;
            if (setrlimit(RLIMIT_FSIZE, &l) != 0) rapport = "setrlimit: " + std::string(std::strerror(errno));
        }
        if (rapport.empty() && o.sans_privileges && geteuid() == 0 &&
            (setgroups(0, nullptr) != 0 || setgid(gid_test) != 0 || setuid(uid_test) != 0))
            rapport = "saute: cannot drop to uid " + std::to_string(uid_test) + ": " + std::strerror(errno);
        if (rapport.empty()) rapport = corps();
        for (std::size_t fait = 0; fait < rapport.size();) {
            const ssize_t k = write(tube[1], rapport.data() + fait, rapport.size() - fait);
            if (k <= 0) _exit(2);
            fait += static_cast<std::size_t>(k);
        }
        _exit(0);
    }
    close(tube[1]);
    std::string rapport;
    char b[512];
    for (ssize_t k; (k = read(tube[0], b, sizeof b)) != 0;)
        if (k > 0)
            rapport.append(b, static_cast<std::size_t>(k));
        else if (errno != EINTR)
            break;
    close(tube[0]);
    int statut = 0;
    waitpid(pid, &statut, 0);
    if (!WIFEXITED(statut) || WEXITSTATUS(statut) != 0) rapport += " [child ended with status " + std::to_string(statut) + "]";
    return rapport;
}

bool saute(const std::string& rapport) { return rapport.rfind("saute: ", 0) == 0; }

// ecriture_disc in a child; its code as a number, or the child's report.
std::string sauve_dans_un_enfant(const enfant& o) {
    return dans_un_enfant(o, [] { return std::to_string(ecriture_disc().code); });
}
std::string code(code_fichier c) { return std::to_string(c); }

struct stat etat_de(const std::string& chemin) {
    struct stat st {};
    lstat(chemin.c_str(), &st);
    return st;
}

class Fichier : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(VORANDE_TMP_TESTS);
        std::string modele = std::string(VORANDE_TMP_TESTS) + "/fichier-XXXXXX";
        ASSERT_NE(mkdtemp(modele.data()), nullptr);
        rep_ = modele;
        retour_ = fs::current_path();
        fs::current_path(rep_);
        fs::create_directory("dossier");
        reinitialise_donnees();
        synchro_disque = true;
    }
    void TearDown() override {
        fs::current_path(retour_);
        // Read-only directories of a test must not keep their files.
        std::error_code ignore;
        for (const auto& e : fs::recursive_directory_iterator(rep_, ignore))
            if (e.is_directory(ignore) && !e.is_symlink(ignore)) fs::permissions(e.path(), fs::perms(0755), ignore);
        fs::remove_all(rep_);
    }
    // Temporary files the writer left behind.
    static std::vector<std::string> restes(const std::string& rep = ".") {
        std::vector<std::string> v;
        for (const auto& e : fs::directory_iterator(rep))
            if (e.path().filename().string().rfind(".vorande-", 0) == 0) v.push_back(e.path().string());
        return v;
    }

private:
    fs::path rep_, retour_;
};

struct tableau_attendu {
    int16_t diametre;  // circle edition
    int16_t x, y;
    // Lines 1..y, columns 1..x. A view, not a vector: GCC 12 sees the
    // vectors of a table of cases as maybe uninitialized on the unwinding
    // path of the table's construction, which breaks the -Werror build.
    std::span<const int16_t> cellules;
};

// Puts t in memory, over a table that is nonzero everywhere.
void charge(const tableau_attendu& t) {
    remplit_motif();
#if defined(VORANDE_CERCLES)
    varcercle = t.diametre;
#endif
    xfintab = t.x;
    yfintab = t.y;
    for (int l = 1; l <= t.y; ++l)
        for (int c = 1; c <= t.x; ++c)
            tableau[l][c] = t.cellules[static_cast<std::size_t>((l - 1) * t.x + (c - 1))];
}

// The state a successful read of t must leave: t, and 0 everywhere else.
etat lu(const tableau_attendu& t) {
    charge(t);
    etat e = etat::actuel();
    std::memset(e.cellules, 0, sizeof e.cellules);
    for (int l = 1; l <= t.y; ++l)
        for (int c = 1; c <= t.x; ++c) e.cellules[l][c] = tableau[l][c];
    return e;
}

#if !defined(VORANDE_CERCLES)
const int16_t exemple[] = {0, 2, 2, 5, 0, 2};
#else
const int16_t de_1_a_25[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25};
const int16_t de_1_a_24_et_moins_25[] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13,
                                         14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, -25};
#endif

TEST_F(Fichier, OctetsExacts) {
    struct cas {
        const char* nom;
        tableau_attendu t;
        std::string octets;
    };
    const cas liste[] = {
#if defined(VORANDE_CERCLES)
        {"grille de 50 cm", {50, 5, 5, de_1_a_24_et_moins_25},
         " 50\r\n    5     5\r\n   1    2    3    4    5 \r\n   6    7    8    9   10 \r\n"
         "  11   12   13   14   15 \r\n  16   17   18   19   20 \r\n  21   22   23   24  -25 \r\n"},
#else
        {"exemple 3 x 2", {0, 3, 2, exemple}, "    3     2\r\n   0    2    2 \r\n   5    0    2 \r\n"},
        {"aucune table", {0, 0, 0, {}}, "    0     0\r\n"},
#endif
    };
    for (const auto& c : liste) {
        SCOPED_TRACE(c.nom);
        charge(c.t);
        nomme("releve.txt");
        const auto r = ecriture_disc();
        EXPECT_EQ(r.code, fichier_ok) << message_fichier(r);
        EXPECT_EQ(contenu("releve.txt"), c.octets);
    }
}

// Every width a count can take, back and forth; the cells the file does
// not cover come back as 0.
TEST_F(Fichier, AllerRetour) {
    const int16_t valeurs[] = {-32768, 12345, 32767, -1, 0, 7, 999, -99, 1000, 10000, -10000, 42};
    const tableau_attendu formes[] = {
#if defined(VORANDE_CERCLES)
        {25, 9, 11, {}},
        {50, 5, 5, {}},
#else
        {0, colonnes_max, lignes_max, {}},
        {0, 7, 3, {}},
#endif
    };
    for (auto t : formes) {
        SCOPED_TRACE(testing::Message() << t.x << " x " << t.y);
        std::vector<int16_t> cellules;
        for (int i = 0; i < t.x * t.y; ++i) cellules.push_back(valeurs[(i * 5 + i / 7) % std::size(valeurs)]);
        t.cellules = cellules;
        const etat voulu = lu(t);
        charge(t);
        nomme("releve.txt");
        ASSERT_EQ(ecriture_disc().code, fichier_ok);
        EXPECT_EQ(contenu("releve.txt"), attendu());

        remplit_motif();
        xfintab = 1;
        yfintab = 1;
        const auto r = lecture_disc();
        ASSERT_EQ(r.code, fichier_ok) << message_fichier(r);
        EXPECT_TRUE(etat::actuel() == voulu);
        EXPECT_TRUE(restes().empty());
    }
}

TEST_F(Fichier, Lectures) {
    struct cas {
        const char* nom;
        std::string octets;
        code_fichier code;
        int ligne;
        tableau_attendu t;  // when the read succeeds
    };
    const std::string ligne_de_uns = "   1    1    1    1    1 \r\n";
    const auto repete = [](const std::string& t, int n) {
        std::string r;
        for (int i = 0; i < n; ++i) r += t;
        return r;
    };
    const cas liste[] = {
        {"vide", "", fichier_incomplet, 1, {}},
#if defined(VORANDE_CERCLES)
        // A grid-edition file is named as such, never loaded; one with a
        // fault of its own is only refused.
        {"fichier de la grille", "    3     2\r\n   0    2    2 \r\n   5    0    2 \r\n", fichier_autre_edition, 0, {}},
        {"fichier de la grille sans table", "    0     0\r\n", fichier_autre_edition, 0, {}},
        {"fichier de la grille 25 x 5", "   25     5\r\n" + repete("   1 ", 125), fichier_autre_edition, 0, {}},
        {"fichier de la grille tronque", "    3     2\r\n   0    2    2 \r\n   5 \r\n", fichier_diametre, 1, {}},
        {"fichier de la grille 101 colonnes", "  101     1\r\n" + repete("   5 ", 101), fichier_diametre, 1, {}},
        {"diametre 30", " 30\r\n    5     5\r\n", fichier_diametre, 1, {}},
        {"diametre hors limites", "70000\r\n", fichier_hors_limites, 1, {}},
        {"50 cm en 9 x 11", " 50\r\n    9    11\r\n", fichier_dimensions, 2, {}},
        {"25 cm en 5 x 5", " 25\r\n    5     5\r\n", fichier_dimensions, 2, {}},
        {"10 colonnes", " 25\r\n   10    11\r\n", fichier_dimensions, 2, {}},
        {"tronque", " 50\r\n    5     5\r\n   1    2 \r\n", fichier_incomplet, 4, {}},
        {"nombre en trop", " 50\r\n    5     5\r\n" + ligne_de_uns + ligne_de_uns + ligne_de_uns + ligne_de_uns +
                               ligne_de_uns + "   1 \r\n",
         fichier_en_trop, 8, {}},
        {"fins de ligne LF", "50\n5 5\n1 2 3 4 5\n6 7 8 9 10\n11 12 13 14 15\n16 17 18 19 20\n21 22 23 24 25\n",
         fichier_ok, 0, {50, 5, 5, de_1_a_25}},
#else
        {"entete seule d'un 2 x 2", "    2     2\r\n", fichier_incomplet, 2, {}},
        {"tronque", "    2     2\r\n   1    2 \r\n   3", fichier_incomplet, 3, {}},
        {"Ctrl-Z avant la fin", "    2     2\r\n   1\x1a    2 \r\n   3    4 \r\n", fichier_incomplet, 2, {}},
        {"lettre parmi les nombres", "    2     2\r\n   1    x \r\n   3    4 \r\n", fichier_nombre_attendu, 2, {}},
        {"lettre collee a un nombre", "    1     1\r\n  12a \r\n", fichier_nombre_attendu, 2, {}},
        {"signe seul", "    1     1\r\n   - \r\n", fichier_nombre_attendu, 2, {}},
        {"70000", "    2     1\r\n   1 70000 \r\n", fichier_hors_limites, 2, {}},
        {"-32769", "    1     1\r\n-32769 \r\n", fichier_hors_limites, 2, {}},
        {"nombre de 30 chiffres", "    1     1\r\n" + std::string(30, '9') + " \r\n", fichier_hors_limites, 2, {}},
        {"101 colonnes", "  101     1\r\n", fichier_dimensions, 1, {}},
        {"-1 colonne", "   -1     5\r\n", fichier_dimensions, 1, {}},
        {"201 lignes", "    1   201\r\n", fichier_dimensions, 1, {}},
        {"nombre en trop", "    1     1\r\n   5    6 \r\n", fichier_en_trop, 2, {}},
        {"texte apres la table", "    1     1\r\n   5 \r\n\r\nfin\r\n", fichier_en_trop, 4, {}},
        // A circle-edition file is named as such, never loaded; one with a
        // fault of its own, or of a grid the circle edition has not, is
        // only refused.
        {"fichier des cercles", " 50\r\n    5     5\r\n" + ligne_de_uns + ligne_de_uns + ligne_de_uns + ligne_de_uns + ligne_de_uns,
         fichier_autre_edition, 0, {}},
        {"fichier des cercles de 25 cm", " 25\r\n    9    11\r\n" + repete("   2 ", 99), fichier_autre_edition, 0, {}},
        {"fichier des cercles tronque", " 50\r\n    5     5\r\n" + ligne_de_uns + ligne_de_uns + ligne_de_uns + ligne_de_uns,
         fichier_incomplet, 7, {}},
        {"fichier des cercles en 9 x 11 a 50 cm", " 50\r\n    9    11\r\n" + ligne_de_uns, fichier_incomplet, 4, {}},
        {"fins de ligne LF", "    3     2\n   0    2    2 \n   5    0    2 \n", fichier_ok, 0, {0, 3, 2, exemple}},
        {"espacement libre", "3\t2 0\n\n2\r\n 2 5\v0\f2", fichier_ok, 0, {0, 3, 2, exemple}},
        {"fin DOS Ctrl-Z", "    3     2\r\n   0    2    2 \r\n   5    0    2 \r\n\x1a reste", fichier_ok, 0, {0, 3, 2, exemple}},
        {"signes plus", "+3 +2 0 +2 2 5 0 +0002 \r\n", fichier_ok, 0, {0, 3, 2, exemple}},
        {"aucune table", "    0     0\r\n", fichier_ok, 0, {0, 0, 0, {}}},
        {"5 colonnes, 0 ligne", "    5     0\r\n", fichier_ok, 0, {0, 5, 0, {}}},
#endif
    };
    for (const auto& c : liste) {
        SCOPED_TRACE(c.nom);
        ecrit("releve.txt", c.octets);
        const etat voulu = c.code == fichier_ok ? lu(c.t) : etat{};
        remplit_motif();
        const etat avant = etat::actuel();
        nomme("releve.txt");
        const auto r = lecture_disc();
        EXPECT_EQ(r.code, c.code) << message_fichier(r);
        EXPECT_EQ(r.ligne, c.ligne);
        EXPECT_TRUE(etat::actuel() == (c.code == fichier_ok ? voulu : avant));
    }
}

// The writer's layout is read a row at a time; anything else in a row,
// count by count. Every byte of a table in that layout, changed into each
// of a few bytes that break it, must read as the content rules say
// (lecture_reference.h): the same result, line and table, whichever way
// the row was read. A full-width table too, so that a row is many blocks
// of the reader's wide checks.
TEST_F(Fichier, LaMiseEnPageDesEditionsEtLesAutres) {
    const std::string nom = "releve.txt";
    for (const int largeur : {3, colonnes_max}) {
        remplit_motif();
#if defined(VORANDE_CERCLES)
        (void)largeur;
        if (largeur != 3) continue;
#else
        xfintab = static_cast<int16_t>(largeur);
        yfintab = 2;
#endif
        for (int l = 1; l <= yfintab; ++l)
            for (int c = 1; c <= xfintab; ++c) tableau[l][c] = static_cast<int16_t>((l * 37 + c * 11) % 1200);
        const std::string juste = attendu();
        const std::size_t debut_table = juste.find('\n') + 1;
        int essais = 0;
        for (std::size_t k = debut_table; k < juste.size(); ++k)
            for (const char o : {'-', '+', 'x', '\t', '\n', ' ', '7', '\0'}) {
                std::string octets = juste;
                if (octets[k] == o) continue;
                octets[k] = o;
                SCOPED_TRACE(testing::Message() << largeur << " colonnes, octet " << k << " : " << static_cast<int>(o));
                reference::table voulu{};
                const resultat_fichier ref =
                    reference::analyse(reinterpret_cast<const uint8_t*>(octets.data()), octets.size(), voulu);
                ecrit(nom, octets);
                remplit_motif();
                nomme(nom.c_str());
                const resultat_fichier r = lecture_disc();
                ASSERT_EQ(r.code, ref.code) << message_fichier(r);
                ASSERT_EQ(r.ligne, ref.ligne);
                if (r.code == fichier_ok) {
                    ASSERT_EQ(xfintab, voulu.x);
                    ASSERT_EQ(yfintab, voulu.y);
                    ASSERT_EQ(std::memcmp(tableau, voulu.t, sizeof tableau), 0);
                }
                ++essais;
            }
        EXPECT_GT(essais, 0);
    }
}

TEST_F(Fichier, LecturesImpossibles) {
    struct cas {
        const char* nom;
        code_fichier code;
    };
    const cas liste[] = {
        {"", fichier_nom_vide},
        {"absent.txt", fichier_introuvable},
        {"absent/releve.txt", fichier_introuvable},
        {"dossier", fichier_repertoire},
        {"/dev/null", fichier_special},
    };
    for (const auto& c : liste) {
        SCOPED_TRACE(c.nom);
        remplit_motif();
        const etat avant = etat::actuel();
        nomme(c.nom);
        EXPECT_EQ(lecture_disc().code, c.code);
        EXPECT_TRUE(etat::actuel() == avant);
    }
}

// A save that cannot complete leaves the old file byte for byte, and no
// temporary file. Each runs in a child, as a user who is not root.
TEST_F(Fichier, SauvegardesImpossibles) {
    struct cas {
        const char* nom;
        code_fichier code;
        bool limite = false;        // a file size limit below the new file stops the writing
        bool protege = false;       // the old file is read-only
        bool hors_limites = false;  // the table in memory has -1 columns
    };
    const cas liste[] = {
        {"", fichier_nom_vide},
        {"absent/releve.txt", fichier_creation},
        {"dossier", fichier_repertoire},
        {"dossier/", fichier_repertoire},
        {"/dev/full", fichier_special},
        {"releve.txt", fichier_ecriture, true},
        {"releve.txt", fichier_acces_refuse, false, true},
        {"releve.txt", fichier_dimensions, false, false, true},
    };
    const std::string ancien = "    1     1\r\n   9 \r\n";
    donne(".");
    donne("dossier");
    for (const auto& c : liste) {
        SCOPED_TRACE(c.nom);
        struct stat st;
        if (std::strcmp(c.nom, "/dev/full") == 0 && (stat(c.nom, &st) != 0 || !S_ISCHR(st.st_mode))) continue;
        fs::remove("releve.txt");
        ecrit("releve.txt", ancien);
        donne("releve.txt");
        if (c.protege) fs::permissions("releve.txt", fs::perms(0444));
        remplit_motif();
        if (c.hors_limites) xfintab = -1;
        nomme(c.nom);
        const std::string r = sauve_dans_un_enfant({.limite_taille = c.limite ? 64 : RLIM_INFINITY});
        if (saute(r)) GTEST_SKIP() << r;
        EXPECT_EQ(r, code(c.code));
        EXPECT_EQ(contenu("releve.txt"), ancien);
        EXPECT_TRUE(restes().empty());
        EXPECT_TRUE(fs::is_directory("dossier"));
        EXPECT_FALSE(fs::exists("absent"));
    }
    struct stat st;
    if (stat("/dev/full", &st) == 0) {
        EXPECT_TRUE(S_ISCHR(st.st_mode));
    }
}

// Where the new file cannot take the old one's place, the old file is
// written in place: same inode, links, owner and permission bits. Each
// case has a directory of its own and runs in a child, as a user who is
// not root (the fourth one only where this test runs as root).
TEST_F(Fichier, SauvegardeEnPlace) {
    struct cas {
        const char* nom;
        mode_t rep, fichier;  // permission bits; fichier 0: no old file
        bool second_lien;     // the old file has another name, autre.txt
        bool a_root;          // the old file is root's, its group the child's
        code_fichier code;
        bool sur_place;  // the old inode holds the new table
    };
    const cas liste[] = {
        {"repertoire ouvert", 0755, 0640, false, false, fichier_ok, false},
        {"repertoire en lecture seule", 0555, 0640, false, false, fichier_ok, true},
        {"deux liens", 0755, 0640, true, false, fichier_ok, true},
        {"fichier d'un autre, groupe en ecriture", 0755, 0664, false, true, fichier_ok, true},
        {"fichier protege", 0755, 0444, false, false, fichier_acces_refuse, false},
        {"fichier protege, repertoire en lecture seule", 0555, 0444, false, false, fichier_acces_refuse, false},
        {"nouveau fichier, repertoire en lecture seule", 0555, 0, false, false, fichier_acces_refuse, false},
    };
    const std::string ancien = "    1     1\r\n   9 \r\n";
    donne(".");
    remplit_motif();
    const std::string octets = attendu();
    int n = 0;
    for (const auto& c : liste) {
        SCOPED_TRACE(c.nom);
        if (c.a_root && geteuid() != 0) {
            std::printf("[  INFO    ] not root: case \"%s\" left out\n", c.nom);
            continue;
        }
        const std::string rep = "cas" + std::to_string(n++), chemin = rep + "/releve.txt";
        fs::create_directory(rep);
        donne(rep);
        if (c.fichier != 0) {
            ecrit(chemin, ancien);
            donne(chemin);
            if (c.a_root) {
                ASSERT_EQ(lchown(chemin.c_str(), 0, gid_test), 0);
            }
            ASSERT_EQ(chmod(chemin.c_str(), c.fichier), 0);
            if (c.second_lien) fs::create_hard_link(chemin, rep + "/autre.txt");
        }
        ASSERT_EQ(chmod(rep.c_str(), c.rep), 0);
        const struct stat avant = etat_de(chemin);
        nomme(chemin);
        const std::string r = sauve_dans_un_enfant({});
        if (saute(r)) GTEST_SKIP() << r;
        EXPECT_EQ(r, code(c.code));
        const struct stat apres = etat_de(chemin);
        if (c.code == fichier_ok) {
            EXPECT_EQ(contenu(chemin), octets);
            EXPECT_EQ(apres.st_ino == avant.st_ino, c.sur_place);
            EXPECT_EQ(apres.st_mode & 07777, c.fichier);
            EXPECT_EQ(apres.st_uid, avant.st_uid);
            EXPECT_EQ(apres.st_gid, avant.st_gid);
            EXPECT_EQ(apres.st_nlink, c.second_lien ? 2u : 1u);
            if (c.second_lien) {
                EXPECT_EQ(contenu(rep + "/autre.txt"), octets);
            }
        } else if (c.fichier != 0) {
            EXPECT_EQ(contenu(chemin), ancien);
            EXPECT_EQ(apres.st_ino, avant.st_ino);
        } else {
            EXPECT_FALSE(fs::exists(chemin));
        }
        EXPECT_TRUE(restes(rep).empty());
    }
}

// A file size limit below the new table: both ways of saving report it
// and leave the old file whole, the one in place because the room is
// reserved before a byte changes. Above the table, the limit is no
// hindrance.
TEST_F(Fichier, LimiteDeTaille) {
    struct cas {
        const char* nom;
        mode_t rep;
        bool second_lien;
        rlim_t limite;
        code_fichier code;
    };
    const cas liste[] = {
        {"a cote", 0755, false, 64, fichier_ecriture},
        {"en place, deux liens", 0755, true, 64, fichier_ecriture},
        {"en place, repertoire en lecture seule", 0555, false, 64, fichier_ecriture},
        {"en place, sous la limite", 0555, false, 1 << 20, fichier_ok},
    };
    const std::string ancien = "    1     1\r\n   9 \r\n";
    donne(".");
    remplit_motif();
    const std::string octets = attendu();
    ASSERT_GT(octets.size(), 64u);
    int n = 0;
    for (const auto& c : liste) {
        SCOPED_TRACE(c.nom);
        const std::string rep = "cas" + std::to_string(n++), chemin = rep + "/releve.txt";
        fs::create_directory(rep);
        donne(rep);
        ecrit(chemin, ancien);
        donne(chemin);
        if (c.second_lien) fs::create_hard_link(chemin, rep + "/autre.txt");
        ASSERT_EQ(chmod(rep.c_str(), c.rep), 0);
        nomme(chemin);
        const std::string r = sauve_dans_un_enfant({.limite_taille = c.limite});
        if (saute(r)) GTEST_SKIP() << r;
        EXPECT_EQ(r, code(c.code));
        EXPECT_EQ(contenu(chemin), c.code == fichier_ok ? octets : ancien);
        if (c.second_lien) {
            EXPECT_EQ(contenu(rep + "/autre.txt"), ancien);
        }
        EXPECT_TRUE(restes(rep).empty());
    }
}

// Replacing a file keeps its owner and group, which only root can give
// to a new file.
TEST_F(Fichier, RemplacementGardeProprietaire) {
    if (geteuid() != 0) GTEST_SKIP() << "not root: no file of another user to replace";
    ecrit("releve.txt", "ancien");
    ASSERT_EQ(chown("releve.txt", uid_test, gid_test), 0);
    ASSERT_EQ(chmod("releve.txt", 0640), 0);
    const struct stat avant = etat_de("releve.txt");
    remplit_motif();
    nomme("releve.txt");
    EXPECT_EQ(ecriture_disc().code, fichier_ok);
    const struct stat apres = etat_de("releve.txt");
    EXPECT_NE(apres.st_ino, avant.st_ino);  // replaced, not written over
    EXPECT_EQ(apres.st_uid, uid_test);
    EXPECT_EQ(apres.st_gid, gid_test);
    EXPECT_EQ(apres.st_mode & 07777, 0640u);
    EXPECT_EQ(contenu("releve.txt"), attendu());
}

// A save replaces the file, or what a symbolic link names, and keeps its
// permission bits; a new file gets 0666 less the umask.
TEST_F(Fichier, SauvegardeRemplace) {
    remplit_motif();
    const std::string octets = attendu();
    const mode_t masque = umask(022);

    nomme("nouveau.txt");
    EXPECT_EQ(ecriture_disc().code, fichier_ok);
    EXPECT_EQ(fs::status("nouveau.txt").permissions(), fs::perms(0644));

    ecrit("releve.txt", "ancien");
    fs::permissions("releve.txt", fs::perms(0640));
    fs::create_symlink("releve.txt", "lien.txt");
    for (const char* nom : {"releve.txt", "lien.txt"}) {
        SCOPED_TRACE(nom);
        ecrit("releve.txt", "ancien");
        nomme(nom);
        EXPECT_EQ(ecriture_disc().code, fichier_ok);
        EXPECT_EQ(contenu("releve.txt"), octets);
        EXPECT_EQ(fs::status("releve.txt").permissions(), fs::perms(0640));
        EXPECT_TRUE(fs::is_symlink("lien.txt"));
    }
    umask(masque);
    EXPECT_TRUE(restes().empty());
}

// A rename the system refuses (here over an append-only file, which root
// itself may not replace) sends the save to the old file in place, where
// the same attribute refuses it: nothing changes, no temporary file stays.
TEST_F(Fichier, RemplacementRefuse) {
    const std::string ancien = "    1     1\r\n   9 \r\n";
    ecrit("releve.txt", ancien);
    const int fd = open("releve.txt", O_RDONLY);
    ASSERT_GE(fd, 0);
    int attributs = 0;
    bool mis = ioctl(fd, FS_IOC_GETFLAGS, &attributs) == 0;
    attributs |= FS_APPEND_FL;
    mis = mis && ioctl(fd, FS_IOC_SETFLAGS, &attributs) == 0;
    if (!mis) {
        const int e = errno;
        close(fd);
        GTEST_SKIP() << "no append-only attribute here: " << std::strerror(e);
    }
    const struct stat avant = etat_de("releve.txt");
    remplit_motif();
    nomme("releve.txt");
    const auto r = ecriture_disc();
    attributs &= ~FS_APPEND_FL;
    ioctl(fd, FS_IOC_SETFLAGS, &attributs);
    close(fd);
    EXPECT_EQ(r.code, fichier_acces_refuse) << message_fichier(r);
    EXPECT_EQ(contenu("releve.txt"), ancien);
    EXPECT_EQ(etat_de("releve.txt").st_ino, avant.st_ino);
    EXPECT_TRUE(restes().empty());
}

// A directory whose sync fails after the rename (a failing disk): the
// new file has the name, but a power cut could give it back to the old
// one. The save says it failed and the table stays to be saved; a new
// file the same. A save in place does not depend on it.
TEST_F(Fichier, SynchroRepertoireEchouee) {
    struct cas {
        const char* nom;
        bool existe, second_lien;
        code_fichier code;
    };
    const cas liste[] = {
        {"replaced by rename", true, false, fichier_ecriture},
        {"new file", false, false, fichier_ecriture},
        {"in place", true, true, fichier_ok},
    };
    EXPECT_STREQ(message_fichier({fichier_ecriture, 0}), "Erreur d'\x82" "criture");
    for (const auto& c : liste) {
        SCOPED_TRACE(c.nom);
        if (c.existe) ecrit("releve.txt", "    1     1\r\n   9 \r\n");
        if (c.second_lien) fs::create_hard_link("releve.txt", "autre.txt");
        remplit_motif();
        nomme("releve.txt");
        piege::erreur_fsync_repertoire = EIO;
        const auto r = ecriture_disc();
        piege::erreur_fsync_repertoire = 0;
        EXPECT_EQ(r.code, c.code) << message_fichier(r);
        EXPECT_EQ(table_modifiee(), c.code != fichier_ok);
        EXPECT_TRUE(restes().empty());
        fs::remove("releve.txt");
        fs::remove("autre.txt");
    }
}

// Saving through a symbolic link writes the file it names, which a
// dangling link makes; the link stays as it was.
TEST_F(Fichier, LiensSymboliques) {
    struct cas {
        const char* nom;
        const char* vers;      // the link's content
        const char* fichier;   // what the save must write, nullptr: nothing
        code_fichier code;
    };
    const std::string absolu = (fs::current_path() / "absolu.txt").string();
    const cas liste[] = {
        {"lien.txt", "releve.txt", "releve.txt", fichier_ok},
        {"pendant.txt", "cree.txt", "cree.txt", fichier_ok},
        {"dossier/relatif.txt", "dans_dossier.txt", "dossier/dans_dossier.txt", fichier_ok},
        {"dossier/remonte.txt", "../remonte_cible.txt", "remonte_cible.txt", fichier_ok},
        {"chaine.txt", "dossier/relatif.txt", "dossier/dans_dossier.txt", fichier_ok},
        {"absolu_lien.txt", absolu.c_str(), "absolu.txt", fichier_ok},
        {"boucle.txt", "boucle.txt", nullptr, fichier_creation},
        {"perdu.txt", "absent/releve.txt", nullptr, fichier_creation},
        {"vers_dossier.txt", "dossier", nullptr, fichier_repertoire},
    };
    remplit_motif();
    const std::string octets = attendu();
    const mode_t masque = umask(022);
    for (const auto& c : liste) fs::create_symlink(c.vers, c.nom);
    for (const auto& c : liste) {
        SCOPED_TRACE(c.nom);
        ecrit("releve.txt", "ancien");
        fs::permissions("releve.txt", fs::perms(0640));
        fs::remove("dossier/dans_dossier.txt");
        nomme(c.nom);
        const auto r = ecriture_disc();
        EXPECT_EQ(r.code, c.code) << message_fichier(r);
        ASSERT_TRUE(fs::is_symlink(c.nom));
        EXPECT_EQ(fs::read_symlink(c.nom).string(), c.vers);
        if (c.fichier != nullptr) {
            EXPECT_EQ(contenu(c.fichier), octets);
            EXPECT_FALSE(fs::is_symlink(c.fichier));
            EXPECT_EQ(fs::status(c.fichier).permissions(),
                      fs::perms(std::strcmp(c.fichier, "releve.txt") == 0 ? 0640 : 0644));
        }
        EXPECT_TRUE(restes().empty());
        EXPECT_TRUE(restes("dossier").empty());
    }
    umask(masque);
    EXPECT_FALSE(fs::exists("absent"));
}

// A full file system, made for the test and mounted on "plein" in a
// mount namespace of a child process (as root, or in a user namespace of
// its own), so that it goes with the child: a small tmpfs, or a small
// ext4 image on a loop device (root only, with mkfs.ext4 and mount).
enum class systeme { tmpfs, ext4 };

std::string sur_disque_plein(systeme type, const std::function<std::string()>& corps) {
    return dans_un_enfant({.sans_privileges = false}, [&]() -> std::string {
        const uid_t uid = geteuid();
        const gid_t gid = getegid();
        if (type == systeme::ext4 && uid != 0) return "saute: not root: no loop device to mount";
        if (uid == 0) {
            if (unshare(CLONE_NEWNS) != 0) return "saute: unshare: " + std::string(std::strerror(errno));
        } else {
            if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return "saute: unshare: " + std::string(std::strerror(errno));
            const std::string uids = "0 " + std::to_string(uid) + " 1", gids = "0 " + std::to_string(gid) + " 1";
            std::ofstream("/proc/self/setgroups") << "deny";
            std::ofstream("/proc/self/uid_map") << uids;
            std::ofstream("/proc/self/gid_map") << gids;
        }
        if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return "saute: mount: " + std::string(std::strerror(errno));
        if (type == systeme::tmpfs) {
            if (mount("tmpfs", "plein", "tmpfs", 0, "size=256k") != 0)
                return "saute: mount: " + std::string(std::strerror(errno));
        } else {
            // The loop device is let go when the namespace ends (autoclear).
            std::ofstream("plein.img", std::ios::binary).close();
            if (truncate("plein.img", 2 << 20) != 0) return "truncate: " + std::string(std::strerror(errno));
            if (std::system("mkfs.ext4 -q -F plein.img >/dev/null 2>&1") != 0) return "saute: mkfs.ext4 failed";
            if (std::system("mount -o loop plein.img plein >/dev/null 2>&1") != 0) return "saute: no loop mount here";
            fs::remove_all("plein/lost+found");
        }
        return corps();
    });
}

// Filling the disk: the old file stays whole on both ways of saving, a new
// file is not left half made; with room again, the same saves succeed.
TEST_F(Fichier, DisquePlein) {
    remplit_motif();
#if !defined(VORANDE_CERCLES)
    // More than a block, so that writing in place cannot fit in the old
    // file's own block.
    xfintab = colonnes_max;
    yfintab = lignes_max;
#endif
    const std::string octets = attendu();
    for (const auto& [nom, type] : {std::pair{"tmpfs", systeme::tmpfs}, {"ext4", systeme::ext4}}) {
        SCOPED_TRACE(nom);
        fs::create_directory("plein");
        const std::string r = sur_disque_plein(type, [&octets]() -> std::string {
            const std::string ancien = "    1     1\r\n   9 \r\n";
            std::string fautes;
            auto verifie = [&fautes](bool ok, const std::string& quoi) {
                if (!ok) fautes += quoi + "; ";
            };
            auto sauve = [](const char* nom_fichier) {
                nomme(nom_fichier);
                return ecriture_disc().code;
            };
            ecrit("plein/seul.txt", ancien);
            ecrit("plein/lie.txt", ancien);
            if (link("plein/lie.txt", "plein/lie2.txt") != 0) return "link: " + std::string(std::strerror(errno));
            {
                std::ofstream bourre("plein/bourre", std::ios::binary);
                const std::string bloc(1024, 'x');
                while (bourre.write(bloc.data(), bloc.size()) && bourre.flush()) {
                }
            }
            sync();
            struct statvfs sv {};
            statvfs("plein", &sv);
            // The circle edition's table fits in the old file's block: in
            // place, it needs no room.
            const bool tient = octets.size() <= sv.f_bsize;
            verifie(sauve("plein/seul.txt") == fichier_disque_plein, "a cote: not disk full");
            verifie(contenu("plein/seul.txt") == ancien, "a cote: old file changed");
            verifie(sauve("plein/lie.txt") == (tient ? fichier_ok : fichier_disque_plein), "en place: wrong result");
            verifie(contenu("plein/lie2.txt") == (tient ? octets : ancien), "en place: wrong content");
            verifie(sauve("plein/neuf.txt") == fichier_disque_plein, "nouveau: not disk full");
            verifie(!fs::exists("plein/neuf.txt"), "nouveau: file left");
            verifie(restes("plein").empty(), "temporary file left");

            fs::remove("plein/bourre");
            sync();
            ecrit("plein/lie.txt", ancien);
            verifie(sauve("plein/seul.txt") == fichier_ok, "a cote, avec place: failed");
            verifie(contenu("plein/seul.txt") == octets, "a cote, avec place: wrong content");
            verifie(sauve("plein/lie.txt") == fichier_ok, "en place, avec place: failed");
            verifie(contenu("plein/lie2.txt") == octets, "en place, avec place: wrong content");
            return fautes;
        });
        if (saute(r)) {
            std::printf("[  INFO    ] %s left out: %s\n", nom, r.c_str());
            continue;
        }
        EXPECT_EQ(r, "");
        EXPECT_TRUE(fs::is_empty("plein"));  // the file system went with the child
    }
}

// The reader takes no file past taille_fichier_max, whatever it holds,
// and counts its lines in full up to there.
TEST_F(Fichier, TailleBornee) {
    remplit_motif();
    nomme("releve.txt");
    ASSERT_EQ(ecriture_disc().code, fichier_ok);
    std::string fichier = contenu("releve.txt");
    const auto max = static_cast<std::size_t>(taille_fichier_max);
    struct cas {
        const char* nom;
        std::string octets;
        code_fichier code;
        int ligne;
    };
    const cas liste[] = {
        {"table et blancs jusqu'a la borne", fichier + std::string(max - fichier.size(), ' '), fichier_ok, 0},
        {"un blanc de trop", fichier + std::string(max + 1 - fichier.size(), ' '), fichier_trop_grand, 0},
        {"lignes vides et un nombre en trop", fichier + std::string(max - fichier.size() - 1, '\n') + "7",
         fichier_en_trop, static_cast<int>(max - fichier.size() - 1 + std::count(fichier.begin(), fichier.end(), '\n') + 1)},
        {"lignes vides sans fin", std::string(max + 4096, '\n'), fichier_trop_grand, 0},
        {"au-dela, apres Ctrl-Z", fichier + "\x1a" + std::string(max, 'x'), fichier_ok, 0},
    };
    const etat voulu = etat::actuel();
    for (const auto& c : liste) {
        SCOPED_TRACE(c.nom);
        ecrit("releve.txt", c.octets);
        reinitialise_donnees();
        remplit_motif();
        tableau[1][1] = 0;
        const etat avant = etat::actuel();
        nomme("releve.txt");
        const auto r = lecture_disc();
        EXPECT_EQ(r.code, c.code) << message_fichier(r);
        EXPECT_EQ(r.ligne, c.ligne);
        EXPECT_LE(std::strlen(message_fichier(r)), 34u) << message_fichier(r);
        if (c.code == fichier_ok) {
            EXPECT_EQ(tableau[1][1], voulu.cellules[1][1]);
        } else {
            EXPECT_TRUE(etat::actuel() == avant);
        }
    }
}

// nomfichier holds CP437; the file system sees UTF-8.
TEST_F(Fichier, NomCp437) {
    struct cas {
        std::string cp437, utf8;
    };
    const cas liste[] = {
        {"relev\x82.txt", "relev\xC3\xA9.txt"},
        {"\xC9\xCD\xBB \x9C", "\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97 \xC2\xA3"},
    };
    for (const auto& c : liste) {
        SCOPED_TRACE(c.utf8);
        charge({50, 5, 5, std::vector<int16_t>(25, 3)});
        nomme(c.cp437);
        EXPECT_EQ(ecriture_disc().code, fichier_ok);
        EXPECT_EQ(contenu(c.utf8), attendu());
        remplit_motif();
        EXPECT_EQ(lecture_disc().code, fichier_ok);
        EXPECT_EQ(tableau[5][5], 3);
    }
}

TEST(MessageFichier, Textes) {
    struct cas {
        resultat_fichier r;
        std::string texte;
    };
    const cas liste[] = {
        {{fichier_introuvable, 0}, "Fichier introuvable"},
        {{fichier_nombre_attendu, 3}, "Ligne 3 : nombre attendu"},
        {{fichier_acces_refuse, 0}, "Acc\x8As refus\x82"},
        {{fichier_diametre, 1}, "Ligne 1 : diam\x8Atre invalide"},
        {{fichier_dimensions, 0}, "Dimensions fausses"},
        {{fichier_hors_limites, 12}, "Ligne 12 : nombre hors bornes"},
#if defined(VORANDE_CERCLES)
        {{fichier_autre_edition, 0}, "Fichier de l'\x82" "dition grille"},
#else
        {{fichier_autre_edition, 0}, "Fichier de l'\x82" "dition cercles"},
#endif
    };
    for (const auto& c : liste) EXPECT_EQ(message_fichier(c.r), c.texte);

    // Every result has its own text, short enough for the progress popup
    // whatever the line of a file the reader takes.
    std::vector<std::string> vus;
    for (int code = fichier_ok; code <= fichier_autre_edition; ++code) {
        const std::string texte = message_fichier({static_cast<code_fichier>(code), static_cast<int>(taille_fichier_max + 1)});
        EXPECT_FALSE(texte.empty());
        EXPECT_LE(texte.size(), 34u) << texte;
        EXPECT_EQ(std::find(vus.begin(), vus.end(), texte), vus.end()) << texte;
        vus.push_back(texte);
    }
}

}  // namespace
