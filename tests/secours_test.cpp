// Counts not yet saved, and the emergency copy that keeps them when the
// program is ended by a hang-up or SIGTERM; in the edition this executable
// is built for.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "donnees/donnees.h"
#include "donnees/fichier.h"
#include "outils_fichier.h"

namespace fs = std::filesystem;

namespace {

#if defined(VORANDE_CERCLES)
constexpr const char* edition = "vorande10";
#else
constexpr const char* edition = "vorande02";
#endif

// The k-th name the copy may take in a directory, from 0.
#if defined(VORANDE_CERCLES)
constexpr int noms_par_dossier = 9;
// The process number makes the name differ between running programs, and between a parent and its
// forked child. The suffix starts at 2: for process 4242, k = 0 gives vorande10-secours-4242.txt,
// k = 1 gives vorande10-secours-4242-2.txt, and k = 8, the last, ends in -9.txt.
std::string nom_copie(int k = 0) {
    std::string n = std::string(edition) + "-secours-" + std::to_string(getpid());
    if (k > 0) n += "-" + std::to_string(k + 1);
    return n + ".txt";
}
#else
constexpr int noms_par_dossier = 100;
// The part before .txt keeps to eight characters, so the word loses a letter when the number takes
// two digits: k = 4 gives secours4.txt, k = 10 gives secour10.txt, k = 99 gives secour99.txt.
std::string nom_copie(int k = 0) {
    const char* const exemples[] = {"secours.txt", "secours1.txt", "secours2.txt", "secours3.txt"};
    if (k < 4) return exemples[k];
    const std::string numero = std::to_string(k);
    return std::string("secours").substr(0, 8 - numero.size()) + numero + ".txt";
}
#endif

// Every name of a directory, sorted.
std::vector<std::string> noms(const fs::path& rep) {
    std::vector<std::string> v;
    // directory_iterator gives names in no set order; the sort lets tests compare the result with
    // a fixed list.
    for (const auto& e : fs::directory_iterator(rep)) v.push_back(e.path().filename().string());
    std::sort(v.begin(), v.end());
    return v;
}

// A table with counts: the grid of 25 cm circles, or 3 x 2 cells.
void saisit_comptes() {
#if defined(VORANDE_CERCLES)
    varcercle = 25;
    xfintab = 9;
    yfintab = 11;
    tableau[1][1] = 4;
    tableau[1][2] = 12;
    // Rows come first and both indexes count from 1, so this is the last circle of the last row: a
    // corner that a loop stopping one short would miss.
    tableau[11][9] = -3;
#else
    xfintab = 3;
    yfintab = 2;
    const int16_t v[] = {0, 2, 2, 5, 0, 2};
    // Row by row from cell 1,1: i = 2 lands in tableau[1][3], i = 3 in tableau[2][1], i = 5 in
    // tableau[2][3].
    for (int i = 0; i < 6; ++i) tableau[1 + i / 3][1 + i % 3] = v[i];
#endif
}

// A fresh current directory and home directory of the test's own.
class Secours : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(VORANDE_TMP_TESTS);
        // mkdtemp writes the final name over the six X, so it needs a writable string and not a
        // literal.
        std::string modele = std::string(VORANDE_TMP_TESTS) + "/secours-XXXXXX";
        ASSERT_NE(mkdtemp(modele.data()), nullptr);
        base_ = modele;
        courant_ = base_ / "courant";
        maison_ = base_ / "maison";
        fs::create_directory(courant_);
        fs::create_directory(maison_);
        // Kept before the move, because TearDown must return here even when a test has removed its
        // current directory.
        retour_ = fs::current_path();
        fs::current_path(courant_);
        const char* h = std::getenv("HOME");
        if (h != nullptr) home_ = h;
        setenv("HOME", maison_.c_str(), 1);
        // The table, its dimensions and the file name are globals shared by the tests, so each
        // test starts by clearing what the last one left.
        reinitialise_donnees();
    }
    void TearDown() override {
        // Leave the directory before deleting the tree that contains it.
        fs::current_path(retour_);
        // An empty home_ means HOME was not set at all, which differs from set to an empty string;
        // each state is put back as it was.
        if (home_)
            setenv("HOME", home_->c_str(), 1);
        else
            unsetenv("HOME");
        fs::remove_all(base_);
    }
    fs::path base_, courant_, maison_, retour_;
    std::optional<std::string> home_;
};

// What a save of the table writes, read back from a file of its own.
std::string octets_sauves() {
    // The name is relative, so call this while the current directory still exists. It also changes
    // the current file name and leaves the table counted as saved, which matters to a caller that
    // checks table_modifiee afterwards. The file is removed so that later directory listings don't
    // show it.
    nomme("sauve.tmp");
    const auto r = ecriture_disc();
    EXPECT_EQ(r.code, fichier_ok) << message_fichier(r);
    std::string s = contenu("sauve.tmp");
    fs::remove("sauve.tmp");
    return s;
}

TEST_F(Secours, TableModifiee) {
    struct cas {
        const char* nom;
        // Returns void because the ASSERT macros need it. A failed ASSERT leaves the lambda alone:
        // the loop below still compares the result and goes on to the next case.
        std::function<void()> action;
        bool modifiee;
    };
    const cas liste[] = {
        {"au depart", [] {}, false},
        {"des comptes saisis", saisit_comptes, true},
#if defined(VORANDE_CERCLES)
        {"la grille de 50 cm choisie", [] { varcercle = 50, xfintab = 5, yfintab = 5; }, true},
        {"le diametre seul change", [] { varcercle = 50; }, true},
#else
        {"des dimensions sans compte", [] { xfintab = 3, yfintab = 2; }, true},
        {"une dimension negative: aucune cellule", [] { xfintab = -4, yfintab = 2; }, false},
        {"des lignes, aucune colonne", [] { xfintab = 0, yfintab = 7; }, false},
#endif
        {"une cellule hors des dimensions",
         [] {
#if defined(VORANDE_CERCLES)
             varcercle = 50, xfintab = 5, yfintab = 5;
#else
             xfintab = 3, yfintab = 2;
#endif
             nomme("releve.txt");
             ASSERT_EQ(ecriture_disc().code, fichier_ok);
             // Just past each edge: tableau[6][1] and tableau[1][6] for the 5 x 5 grid,
             // tableau[3][1] and tableau[1][4] for 3 x 2. The save comes first because choosing
             // the dimensions already counts as a change.
             tableau[yfintab + 1][1] = 9;
             tableau[1][xfintab + 1] = 9;
         },
         false},
        {"une ligne 0 et une colonne 0", [] { tableau[0][1] = 9, tableau[1][0] = 9; }, false},
        {"un compte change puis remis", [] { tableau[1][1] = 5, tableau[1][1] = 0; }, false},
        {"sauvegarde reussie",
         [] {
             saisit_comptes();
             nomme("releve.txt");
             ASSERT_EQ(ecriture_disc().code, fichier_ok);
         },
         false},
        {"sauvegarde ratee",
         [] {
             saisit_comptes();
             nomme("absent/releve.txt");
             ASSERT_NE(ecriture_disc().code, fichier_ok);
         },
         true},
        {"sauvegarde sans nom",
         [] {
             saisit_comptes();
             nomme("");
             ASSERT_EQ(ecriture_disc().code, fichier_nom_vide);
         },
         true},
        {"un compte change apres la sauvegarde",
         [] {
             saisit_comptes();
             nomme("releve.txt");
             ASSERT_EQ(ecriture_disc().code, fichier_ok);
             tableau[1][1] = 1;
         },
         true},
        {"change puis remis apres la sauvegarde",
         [] {
             saisit_comptes();
             nomme("releve.txt");
             ASSERT_EQ(ecriture_disc().code, fichier_ok);
             // Two writes that cancel out must leave the table unmodified, so the answer has to
             // rest on the values held, not on whether a cell was written.
             const int16_t avant = tableau[1][1];
             tableau[1][1] = 1;
             tableau[1][1] = avant;
         },
         false},
        {"lecture reussie",
         [] {
             saisit_comptes();
             nomme("releve.txt");
             ASSERT_EQ(ecriture_disc().code, fichier_ok);
             reinitialise_donnees();
             saisit_comptes();
             // Makes the table differ from the file before reading: the case passes only if the
             // read makes the file's content the new reference.
             tableau[2][2] = 77;
             nomme("releve.txt");
             ASSERT_EQ(lecture_disc().code, fichier_ok);
         },
         false},
        {"lecture ratee",
         [] {
             saisit_comptes();
             nomme("introuvable.txt");
             ASSERT_EQ(lecture_disc().code, fichier_introuvable);
         },
         true},
        {"remise a zero", [] { saisit_comptes(), reinitialise_donnees(); }, false},
    };
    for (const auto& c : liste) {
        SCOPED_TRACE(c.nom);
        // Cases share one directory and the same globals; without this reset, a case would inherit
        // the counts of the one before.
        reinitialise_donnees();
        c.action();
        EXPECT_EQ(table_modifiee(), c.modifiee);
    }
}

// The copy holds what a save of the same table writes, byte for byte.
TEST_F(Secours, OctetsDeLaCopie) {
    saisit_comptes();
    // The two ends of int16_t. Both are wider than the four columns a count normally takes, so
    // they show that the line grows instead of cutting digits.
    tableau[2][3] = -32768;
    tableau[1][3] = 32767;
    const std::string voulu = octets_sauves();
#if defined(VORANDE_CERCLES)
    // 44 bytes cover the diameter line (3 + 2), the dimensions line (11 + 2) and the first five
    // counts (5 + 5 + 6 + 5 + 5, each with its trailing space).
    EXPECT_EQ(voulu.substr(0, 44), " 25\r\n    9    11\r\n   4   12 32767    0    0 ");
#else
    EXPECT_EQ(voulu, "    3     2\r\n   0    2 32767 \r\n   5    0 -32768 \r\n");
#endif
    char chemin[4096];
    const auto r = ecriture_secours(chemin, sizeof chemin);
    ASSERT_EQ(r.code, fichier_ok) << message_fichier(r);
    EXPECT_EQ(fs::path(chemin), courant_ / nom_copie());
    EXPECT_EQ(contenu(chemin), voulu);
    // Also shows that no working file stays beside the copy.
    EXPECT_EQ(noms(courant_), std::vector<std::string>{nom_copie()});
    EXPECT_TRUE(noms(maison_).empty());

    // It reads back as any count file.
    const std::string lu(chemin + courant_.string().size() + 1);
    // Cleared first, so that the counts compared below can come from the file alone.
    reinitialise_donnees();
    nomme(lu);
    ASSERT_EQ(lecture_disc().code, fichier_ok);
    EXPECT_EQ(octets_sauves(), voulu);
}

// Never over a file: names that exist, even as symbolic links, are passed
// over, and what they hold or name is left alone.
TEST_F(Secours, NomsPris) {
    saisit_comptes();
    const std::string voulu = octets_sauves();
    std::ofstream(nom_copie()) << "ancienne copie";
    // A link to nothing looks free to a test that follows links, and a plain create would make its
    // target; hence the check on cible-absente below.
    fs::create_symlink("cible-absente", nom_copie(1));
    std::ofstream("cible") << "cible";
    fs::create_symlink("cible", nom_copie(2));
    char chemin[4096];
    ASSERT_EQ(ecriture_secours(chemin, sizeof chemin).code, fichier_ok);
    EXPECT_EQ(fs::path(chemin), courant_ / nom_copie(3));
    EXPECT_EQ(contenu(chemin), voulu);
    EXPECT_EQ(contenu(nom_copie()), "ancienne copie");
    EXPECT_EQ(contenu("cible"), "cible");
    EXPECT_FALSE(fs::exists("cible-absente"));

    // Every name taken here: the home directory.
    for (int k = 4; k < noms_par_dossier; ++k) std::ofstream(nom_copie(k)) << k;
    // The extra entry is the file cible. Name 3 is held by the copy just written, which is why the
    // loop starts at 4.
    EXPECT_EQ(noms(courant_).size(), noms_par_dossier + 1u);
    ASSERT_EQ(ecriture_secours(chemin, sizeof chemin).code, fichier_ok);
    EXPECT_EQ(fs::path(chemin), maison_ / nom_copie());
    EXPECT_EQ(contenu(chemin), voulu);
}

// A current directory that cannot take the copy (here: removed, which
// even root cannot write into) sends it home; with no home either, the
// failure is told and nothing is left.
TEST_F(Secours, AilleursQuIci) {
    saisit_comptes();
    const std::string voulu = octets_sauves();
    // Works only on an empty directory, which octets_sauves leaves behind. The process keeps the
    // removed directory as its current one.
    fs::remove(courant_);
    char chemin[4096];
    ASSERT_EQ(ecriture_secours(chemin, sizeof chemin).code, fichier_ok);
    EXPECT_EQ(fs::path(chemin), maison_ / nom_copie());
    EXPECT_EQ(contenu(chemin), voulu);

    // The copy made above has to go, or the last check could not tell that the failed attempts
    // left nothing at home.
    fs::remove(chemin);
    unsetenv("HOME");
    EXPECT_EQ(ecriture_secours(chemin, sizeof chemin).code, fichier_creation);
    EXPECT_STREQ(chemin, "");
    // Set but empty is a separate case from unset: getenv then returns an empty string, not null.
    setenv("HOME", "", 1);
    EXPECT_NE(ecriture_secours(chemin, sizeof chemin).code, fichier_ok);
    EXPECT_TRUE(noms(maison_).empty());
}

// A copy cut short (a file size limit, in a child process) is removed,
// here and at home, and the failure told.
TEST_F(Secours, CopieCoupee) {
    saisit_comptes();
    // Output still buffered at the fork would exist in both processes and could be printed twice.
    std::fflush(nullptr);
    const pid_t p = fork();
    ASSERT_GE(p, 0);
    if (p == 0) {
        // By default this signal kills the process; ignored, it lets the write past the limit fail
        // with an error the code can report.
        signal(SIGXFSZ, SIG_IGN);
        rlimit l{};
        getrlimit(RLIMIT_FSIZE, &l);
        // Ten bytes is less than the header of either edition's file, so the write is cut whatever
        // the counts. The limit holds in the child alone.
        l.rlim_cur = 10;
        if (setrlimit(RLIMIT_FSIZE, &l) != 0) _exit(3);
        char chemin[4096];
        const auto r = ecriture_secours(chemin, sizeof chemin);
        // _exit skips the exit handlers and the fixture's TearDown, which belong to the parent.
        // Status 0 is the expected failure with an empty path, 3 a limit that could not be set, 4
        // any other result.
        _exit(r.code == fichier_ecriture && chemin[0] == '\0' ? 0 : 4);
    }
    int statut = 0;
    ASSERT_EQ(waitpid(p, &statut, 0), p);
    ASSERT_TRUE(WIFEXITED(statut));
    EXPECT_EQ(WEXITSTATUS(statut), 0);
    EXPECT_TRUE(noms(courant_).empty());
    EXPECT_TRUE(noms(maison_).empty());
}

// What standard error says, from sauvegarde_urgence.
std::string message_urgence() {
    std::fflush(stderr);
    // Outside the test's directories, whose listings are checked and which may be gone by the time
    // this runs.
    char modele[] = "/tmp/vorande-stderr-XXXXXX";
    const int fd = mkstemp(modele);
    EXPECT_GE(fd, 0);
    const int ancien = dup(STDERR_FILENO);
    dup2(fd, STDERR_FILENO);
    sauvegarde_urgence();
    // Must come before the descriptor is put back, or buffered text would go to the real standard
    // error and be missing from the file.
    std::fflush(stderr);
    dup2(ancien, STDERR_FILENO);
    close(ancien);
    close(fd);
    std::string s = contenu(modele);
    unlink(modele);
    return s;
}

TEST_F(Secours, Message) {
    // Nothing to lose: no copy, no word.
    EXPECT_EQ(message_urgence(), "");
    EXPECT_TRUE(noms(courant_).empty());
    saisit_comptes();
    nomme("releve.txt");
    ASSERT_EQ(ecriture_disc().code, fichier_ok);
    EXPECT_EQ(message_urgence(), "");
    EXPECT_EQ(noms(courant_), std::vector<std::string>{"releve.txt"});

    // Differs from the saved value in both editions (4 or 0), so there is something to lose again.
    tableau[1][1] = 8;
    EXPECT_EQ(message_urgence(), std::string(edition) + " : comptages non enregistrés, copie de secours : " +
                                     (courant_ / nom_copie()).string() + "\n");
    // With a diameter line the file opens on its three characters; without one, on the padding of
    // the first dimension, written five wide.
    EXPECT_EQ(contenu(nom_copie()).substr(0, 3), fichier_avec_diametre ? " 25" : "   ");
    // The copy is no save: the counts are still unsaved.
    EXPECT_TRUE(table_modifiee());

    // Takes away both places a copy could go. The table still counts as unsaved, so the call must
    // report the loss instead of staying silent.
    fs::remove_all(courant_);
    unsetenv("HOME");
    EXPECT_EQ(message_urgence(), std::string(edition) +
                                     " : comptages non enregistrés perdus, copie de secours impossible (Création du "
                                     "fichier impossible)\n");
}

// Every name taken, here and at home: nothing is written over, the
// message says why, and names the recovery copy that holds the counts.
TEST_F(Secours, NomsEpuises) {
    saisit_comptes();
    const std::string voulu = octets_sauves();
    // The same table, not saved.
    tableau[1][1] ^= 1;
    marque_table_sauvee();
    tableau[1][1] ^= 1;
    for (const fs::path& rep : {courant_, maison_})
        for (int k = 0; k < noms_par_dossier; ++k) std::ofstream(rep / nom_copie(k)) << k;
    const std::string pris = fichier_avec_diametre ? "vorande10-secours-PID.txt à -PID-9.txt"
                                                   : "secours.txt à secour99.txt";
    EXPECT_EQ(message_urgence(), std::string(edition) +
                                     " : comptages non enregistrés perdus, copie de secours impossible (noms " + pris +
                                     " tous pris)\n");
    ASSERT_EQ(ecriture_recuperation().code, fichier_ok);
    const std::string recup = chemin_recuperation();
    EXPECT_EQ(message_urgence(), std::string(edition) + " : copie de secours impossible (noms " + pris +
                                     " tous pris), dernière copie de récupération : " + recup + "\n");
    EXPECT_EQ(contenu(recup), voulu);
    for (const fs::path& rep : {courant_, maison_})
        for (int k = 0; k < noms_par_dossier; ++k) EXPECT_EQ(contenu(rep / nom_copie(k)), std::to_string(k));
    retire_recuperation();
}

// A survey read from the copy of its older table (its last save in place
// was cut) is named at the end, whatever else is said.
TEST_F(Secours, TableAncienneNommee) {
    saisit_comptes();
    nomme("releve.txt");
    ASSERT_EQ(ecriture_disc().code, fichier_ok);
    std::string marque = contenu("releve.txt");
    fs::rename("releve.txt", ".releve.txt.vorande-ancien");
    marque[0] = marque_interrompue;
    std::ofstream("releve.txt", std::ios::binary) << marque;
    ASSERT_EQ(lecture_disc().code, fichier_ok);
    EXPECT_TRUE(lecture_copie_ancienne);
    EXPECT_EQ(message_urgence(), std::string(edition) +
                                     " : releve.txt : dernière sauvegarde interrompue, le tableau lu était le "
                                     "précédent\n");
}

}  // namespace
