// One count file saved and read by several programs at once, and saves
// killed at any point, in the edition this executable is built for: what
// is left reads as the old table or the new one, or is refused, and never
// as a mix of both.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "donnees/donnees.h"
#include "donnees/fichier.h"
#include "outils_fichier.h"
#include "ecriture_piegee.h"
#include "sauvegarde_pendant_lecture.h"

namespace fs = std::filesystem;

namespace {

#if defined(VORANDE_CERCLES)
constexpr int16_t colonnes = 9, lignes = 11;
#else
constexpr int16_t colonnes = 100, lignes = 200;  // the largest table: many pieces to write
#endif

// Tables of the same dimensions, told apart by their counts only: a mix of
// two would read as a table. Table 4's counts take six characters, not
// five: its file is longer than the others'.
constexpr int table_longue = 4;
int16_t compte_de(int l, int c, int graine) {
    return static_cast<int16_t>((l * 31 + c * 17 + graine * 101) % 997 + (graine == table_longue ? 20000 : 0));
}

void met_table(int graine) {
#if defined(VORANDE_CERCLES)
    varcercle = 25;
#endif
    xfintab = colonnes;
    yfintab = lignes;
    for (int l = 1; l <= lignes; ++l)
        for (int c = 1; c <= colonnes; ++c) tableau[l][c] = compte_de(l, c, graine);
}

// The graine of the table in memory, or 0 for none of them.
int table_en_memoire() {
    if (xfintab != colonnes || yfintab != lignes) return 0;
    for (int g = 1; g <= table_longue; ++g) {
        bool pareil = true;
        for (int l = 1; l <= lignes && pareil; ++l)
            for (int c = 1; c <= colonnes && pareil; ++c) pareil = tableau[l][c] == compte_de(l, c, g);
        if (pareil) return g;
    }
    return 0;
}

// What a read of nom gives: its result and which table it took.
struct lu {
    code_fichier code;
    int table;
};
lu lit(const std::string& nom) {
    met_table(3);  // neither the old table nor the new one
    nomme(nom);
    const code_fichier c = lecture_disc().code;
    return {c, c == fichier_ok ? table_en_memoire() : 0};
}

// Runs corps in a child process; its wait status.
int dans_un_enfant(const std::function<int()>& corps) {
    std::fflush(nullptr);
    const pid_t p = fork();
    if (p == 0) _exit(corps());
    int statut = 0;
    waitpid(p, &statut, 0);
    return statut;
}

bool tue(int statut) { return WIFSIGNALED(statut) && WTERMSIG(statut) == SIGKILL; }

// A save of table g to nom in a child, with its writes slowed or cut as
// the trap says: exit status 100 + the writes made on success, else the
// result's code.
int sauve_dans_un_enfant(int g, const std::string& nom, long arret, bool apres, long delai_us = 0,
                         int attente_ms = 3000) {
    return dans_un_enfant([&] {
        met_table(g);
        nomme(nom);
        attente_verrou_ms = attente_ms;
        piege::ecritures = 0;
        piege::arret = arret;
        piege::arret_apres = apres;
        piege::delai_us = delai_us;
        const code_fichier c = ecriture_disc().code;
        return c == fichier_ok ? 100 + static_cast<int>(piege::ecritures) : static_cast<int>(c);
    });
}

class Concurrence : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(VORANDE_TMP_TESTS);
        std::string modele = std::string(VORANDE_TMP_TESTS) + "/concurrence-XXXXXX";
        ASSERT_NE(mkdtemp(modele.data()), nullptr);
        rep_ = modele;
        retour_ = fs::current_path();
        fs::current_path(rep_);
        reinitialise_donnees();
        synchro_disque = true;
        attente_verrou_ms = 3000;
    }
    void TearDown() override {
        attente_verrou_ms = 3000;
        fs::current_path(retour_);
        fs::remove_all(rep_);
    }
    // The table g saved under nom by this process.
    static void sauve(int g, const std::string& nom) {
        met_table(g);
        nomme(nom);
        ASSERT_EQ(ecriture_disc().code, fichier_ok);
    }
    // The hidden files of the directory: temporary files and copies.
    static std::vector<std::string> caches() {
        std::vector<std::string> v;
        for (const auto& e : fs::directory_iterator("."))
            if (e.path().filename().string()[0] == '.') v.push_back(e.path().filename().string());
        return v;
    }

private:
    fs::path rep_, retour_;
};

// A save in place (the file has a second name) killed before and after
// each of its writes, with a new table as long as the old one, longer or
// shorter. Every name reads as the old table or the new one, or is
// refused as a save that was cut; where the directory takes the copy of
// the old table, a cut save reads as the old table, and the copy holds
// the old bytes exactly. The next save removes what the killed one left
// beside the file.
TEST_F(Concurrence, SauvegardeEnPlaceCoupeePartout) {
    struct cas {
        const char* nom;
        bool copie;  // else a directory takes the copy's name
        int ancienne, nouvelle;
    };
    const cas liste[] = {
        {"with the copy, same length", true, 1, 2},
        {"with the copy, longer", true, 1, table_longue},
        {"with the copy, shorter", true, table_longue, 1},
        {"no copy possible, same length", false, 1, 2},
        {"no copy possible, longer", false, 1, table_longue},
    };
    const std::string fichier = "releve.txt", copie = ".releve.txt.vorande-ancien";
    for (const auto& c : liste) {
        SCOPED_TRACE(c.nom);
        if (!c.copie) {
            fs::create_directory(copie);
            std::ofstream(copie + "/plein") << "x";
        }
        const std::vector<std::string> restent = c.copie ? std::vector<std::string>{} : std::vector<std::string>{copie};
        sauve(c.ancienne, fichier);
        const std::string ancien = contenu(fichier);
        fs::create_hard_link(fichier, "autre.txt");
        const int compte = sauve_dans_un_enfant(c.nouvelle, fichier, -1, false);
        ASSERT_TRUE(WIFEXITED(compte) && WEXITSTATUS(compte) > 100) << compte;
        const long ecritures = WEXITSTATUS(compte) - 100;
        sauve(c.ancienne, fichier);
        int anciens = 0, nouveaux = 0, refuses = 0, marques_lus = 0;
        for (long k = 0; k < ecritures; ++k)
            for (bool apres : {false, true}) {
                SCOPED_TRACE("killed " + std::string(apres ? "after" : "before") + " write " + std::to_string(k));
                ASSERT_TRUE(tue(sauve_dans_un_enfant(c.nouvelle, fichier, k, apres)));
                const bool marque = contenu(fichier)[0] == marque_interrompue;
                if (!marque) {
                    EXPECT_EQ(contenu(fichier).find('\0'), std::string::npos) << "zeros in the file";
                }
                if (c.copie && fs::exists(copie)) {
                    EXPECT_EQ(contenu(copie), ancien) << "the copy is not the old file";
                }
                for (const std::string& nom : {fichier, std::string("autre.txt")}) {
                    const lu r = lit(nom);
                    if (r.code == fichier_ok) {
                        EXPECT_TRUE(r.table == c.ancienne || r.table == c.nouvelle) << nom;
                        (r.table == c.ancienne ? anciens : nouveaux) += nom == fichier;
                        marques_lus += marque && nom == fichier;
                    } else {
                        EXPECT_EQ(r.code, fichier_interrompu) << nom << ": " << message_fichier({r.code, 0});
                        EXPECT_TRUE(marque);
                        refuses += nom == fichier;
                    }
                }
                sauve(c.ancienne, fichier);
                EXPECT_EQ(caches(), restent) << "left after the next save";
            }
        EXPECT_GT(anciens, 0);
        EXPECT_GT(nouveaux, 0);
        if (c.copie) {
            EXPECT_EQ(refuses, 0);
            EXPECT_GT(marques_lus, 0) << "no cut left the file marked";
        } else {
            EXPECT_GT(refuses, 0);
        }
        fs::remove(fichier);
        fs::remove("autre.txt");
        fs::remove_all(copie);
    }
}

// The same save killed from outside, at random moments of its slowed
// writes, by either kind of save.
TEST_F(Concurrence, SauvegardeTueeAuHasard) {
    std::mt19937 hasard(16);
    for (bool en_place : {true, false}) {
        SCOPED_TRACE(en_place ? "in place" : "by rename");
        sauve(1, "releve.txt");
        if (en_place) fs::create_hard_link("releve.txt", "autre.txt");
        for (int tour = 0; tour < 20; ++tour) {
            std::fflush(nullptr);
            const pid_t p = fork();
            if (p == 0) {
                met_table(2);
                nomme("releve.txt");
                piege::delai_us = 1000;
                ecriture_disc();
                _exit(0);
            }
            usleep(std::uniform_int_distribution<useconds_t>(0, 25000)(hasard));
            kill(p, SIGKILL);
            int statut = 0;
            waitpid(p, &statut, 0);
            const lu r = lit("releve.txt");
            EXPECT_TRUE(r.code == fichier_ok && (r.table == 1 || r.table == 2)) << message_fichier({r.code, 0});
            sauve(1, "releve.txt");
            EXPECT_EQ(caches(), std::vector<std::string>{});
        }
        fs::remove("releve.txt");
        fs::remove("autre.txt");
    }
}

// Two programs saving one file with two names at once: each waits for the
// other, both succeed and the file holds one whole table. One that may not
// wait that long reports the file busy, and the other's table stays.
TEST_F(Concurrence, DeuxSauvegardesEnsemble) {
    struct cas {
        const char* nom;
        int attente_second_ms;
        code_fichier second;
    };
    const cas liste[] = {
        {"each waits", 3000, fichier_ok},
        {"the second gives up", 0, fichier_occupe},
    };
    for (const auto& c : liste) {
        SCOPED_TRACE(c.nom);
        sauve(1, "releve.txt");
        fs::create_hard_link("releve.txt", "autre.txt");
        for (int tour = 0; tour < 5; ++tour) {
            // Both start together, or the second once the first holds the
            // file and writes it.
            int depart[2], ecrit[2];
            ASSERT_EQ(pipe(depart), 0);
            ASSERT_EQ(pipe(ecrit), 0);
            const bool apres_le_premier = c.attente_second_ms == 0;
            std::fflush(nullptr);
            pid_t p[2];
            for (int i = 0; i < 2; ++i) {
                if (i == 1 && apres_le_premier) {
                    char o;
                    EXPECT_EQ(read(ecrit[0], &o, 1), 1);
                }
                p[i] = fork();
                if (p[i] == 0) {
                    close(depart[1]);
                    char o;
                    if (!apres_le_premier) (void)!read(depart[0], &o, 1);
                    met_table(2 + i);
                    nomme(i == 0 ? "releve.txt" : "autre.txt");
                    attente_verrou_ms = i == 0 ? 3000 : c.attente_second_ms;
                    piege::delai_us = i == 0 && apres_le_premier ? 40000 : 2000;
                    piege::ecritures = 0;
                    if (i == 0) piege::signale_fd = ecrit[1];
                    _exit(ecriture_disc().code);
                }
                if (i == 0) close(ecrit[1]);  // the first's alone: its end, if it ends early, is seen
            }
            close(depart[0]);
            close(depart[1]);
            close(ecrit[0]);
            int statut[2];
            for (int i = 0; i < 2; ++i) waitpid(p[i], &statut[i], 0);
            ASSERT_TRUE(WIFEXITED(statut[0]) && WIFEXITED(statut[1]));
            EXPECT_EQ(WEXITSTATUS(statut[0]), fichier_ok);
            if (c.second != fichier_ok) {
                EXPECT_EQ(WEXITSTATUS(statut[1]), c.second);
            } else {
                EXPECT_EQ(WEXITSTATUS(statut[1]), fichier_ok);
            }
            const lu r = lit("releve.txt");
            ASSERT_EQ(r.code, fichier_ok);
            EXPECT_TRUE(r.table == 2 || r.table == 3);
            if (c.second != fichier_ok) {
                EXPECT_EQ(r.table, 2);
            }
            EXPECT_EQ(contenu("releve.txt"), contenu("autre.txt"));
            EXPECT_EQ(caches(), std::vector<std::string>{});
        }
        fs::remove("releve.txt");
        fs::remove("autre.txt");
    }
}

// A lock held by another program on the file (here another open of it):
// the save or the read waits, then fails with its reason, and leaves the
// file, the table and its name as they were. Reads do not exclude reads.
TEST_F(Concurrence, FichierVerrouille) {
    struct cas {
        const char* nom;
        short verrou;  // held on releve.txt
        bool second_lien;
        bool lecture;  // else a save
        code_fichier code;
    };
    const cas liste[] = {
        {"read during a save", F_WRLCK, false, true, fichier_occupe},
        {"read during a read", F_RDLCK, false, true, fichier_ok},
        {"save by rename during a read", F_RDLCK, false, false, fichier_occupe},
        {"save in place during a read", F_RDLCK, true, false, fichier_occupe},
        {"save during a save", F_WRLCK, false, false, fichier_occupe},
    };
    EXPECT_STREQ(message_fichier({fichier_occupe, 0}), "Fichier en cours d'utilisation");
    for (const auto& c : liste) {
        SCOPED_TRACE(c.nom);
        sauve(1, "releve.txt");
        if (c.second_lien) fs::create_hard_link("releve.txt", "autre.txt");
        const std::string avant = contenu("releve.txt");
        const int fd = open("releve.txt", O_RDWR | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        struct flock l {};
        l.l_type = c.verrou;
        l.l_whence = SEEK_SET;
        ASSERT_EQ(fcntl(fd, F_OFD_SETLK, &l), 0);
        attente_verrou_ms = 200;
        met_table(2);
        nomme("releve.txt");
        const code_fichier r = c.lecture ? lecture_disc().code : ecriture_disc().code;
        close(fd);
        EXPECT_EQ(r, c.code) << message_fichier({r, 0});
        EXPECT_EQ(contenu("releve.txt"), avant);
        EXPECT_EQ(std::string(nomfichier), "releve.txt");
        EXPECT_EQ(table_en_memoire(), c.code == fichier_ok ? 1 : 2);
        if (!c.lecture) {
            EXPECT_TRUE(table_modifiee());
        }
        EXPECT_EQ(caches(), std::vector<std::string>{});
        fs::remove("releve.txt");
        fs::remove("autre.txt");
    }
}

// A read that waits for another program's save by rename gets the table
// that save wrote, not the one it replaced (which a save from this
// program would then write back over it).
TEST_F(Concurrence, LectureApresRemplacement) {
    sauve(1, "releve.txt");
    sauve(2, "nouveau.txt");
    const pid_t p = sauvegarde_pendant_lecture::demarre("releve.txt", "nouveau.txt");
    ASSERT_GT(p, 0);
    const lu r = lit("releve.txt");
    ASSERT_TRUE(sauvegarde_pendant_lecture::fin(p));
    EXPECT_EQ(r.code, fichier_ok) << message_fichier({r.code, 0});
    EXPECT_EQ(r.table, 2);
}

// A lock goes with the process that held it: a save killed while it holds
// the file keeps no one waiting after it.
TEST_F(Concurrence, VerrouRenduALaMort) {
    sauve(1, "releve.txt");
    fs::create_hard_link("releve.txt", "autre.txt");
    int pret[2];
    ASSERT_EQ(pipe(pret), 0);
    std::fflush(nullptr);
    const pid_t p = fork();
    if (p == 0) {
        const int fd = open("releve.txt", O_RDWR);
        struct flock l {};
        l.l_type = F_WRLCK;
        l.l_whence = SEEK_SET;
        if (fd < 0 || fcntl(fd, F_OFD_SETLK, &l) != 0) _exit(1);
        (void)!write(pret[1], "x", 1);
        pause();
        _exit(0);
    }
    close(pret[1]);
    char o;
    ASSERT_EQ(read(pret[0], &o, 1), 1);
    close(pret[0]);
    attente_verrou_ms = 100;
    EXPECT_EQ(lit("releve.txt").code, fichier_occupe);
    kill(p, SIGKILL);
    waitpid(p, nullptr, 0);
    EXPECT_EQ(lit("releve.txt").table, 1);
    met_table(2);
    nomme("autre.txt");
    EXPECT_EQ(ecriture_disc().code, fichier_ok);
    EXPECT_EQ(lit("releve.txt").table, 2);
}

// A file marked by a save in place that was cut: its old table comes from
// the copy beside it when that copy is whole; else the read is refused and
// says why. An unmarked file is read as it is, whatever stands beside it.
TEST_F(Concurrence, FichierMarque) {
    sauve(1, "ancien.txt");
    const std::string ancien = contenu("ancien.txt");
    sauve(2, "nouveau.txt");
    std::string mixte = contenu("nouveau.txt");
    mixte[0] = marque_interrompue;
    struct cas {
        const char* nom;
        std::string fichier, copie;  // copie "": none
        code_fichier code;
        int table;
    };
    const cas liste[] = {
        {"marked, whole copy", mixte, ancien, fichier_ok, 1},
        {"marked, no copy", mixte, "", fichier_interrompu, 0},
        {"marked, copy cut short", mixte, ancien.substr(0, ancien.size() / 2), fichier_interrompu, 0},
        {"not marked, copy beside", contenu("nouveau.txt"), ancien, fichier_ok, 2},
    };
    EXPECT_STREQ(message_fichier({fichier_interrompu, 0}), "Sauvegarde interrompue");
    for (const auto& c : liste) {
        SCOPED_TRACE(c.nom);
        std::ofstream("releve.txt", std::ios::binary) << c.fichier;
        if (!c.copie.empty()) std::ofstream(".releve.txt.vorande-ancien", std::ios::binary) << c.copie;
        const lu r = lit("releve.txt");
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(r.table, c.table);
        // The next save in place writes the file whole and removes the copy.
        fs::create_hard_link("releve.txt", "autre.txt");
        sauve(3, "releve.txt");
        EXPECT_EQ(lit("autre.txt").table, 3);
        EXPECT_EQ(caches(), std::vector<std::string>{});
        fs::remove("releve.txt");
        fs::remove("autre.txt");
        fs::remove(".releve.txt.vorande-ancien");
    }
}

// This host's name as the temporary files carry it.
std::string hote() {
    char brut[256] = "";
    gethostname(brut, sizeof brut - 1);
    std::string h;
    for (const char* o = brut; *o != '\0' && h.size() < 64; ++o)
        h += std::isalnum(static_cast<unsigned char>(*o)) || *o == '.' || *o == '-' || *o == '_' ? *o : '_';
    return h;
}

unsigned long long debut_de(pid_t p) {
    std::ifstream f("/proc/" + std::to_string(p) + "/stat");
    std::string texte((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    std::size_t i = texte.rfind(')') + 1;
    for (int champ = 3; champ < 22; ++champ) i = texte.find(' ', texte.find_first_not_of(' ', i));
    return std::stoull(texte.substr(i));
}

// The temporary files a killed save left: the next save into the
// directory removes those of this host whose process has ended or whose
// pid is now another process's; never another host's, nor a living
// process's, nor a name it cannot read.
TEST_F(Concurrence, TemporairesAbandonnes) {
    if (!fs::exists("/proc/self/stat")) GTEST_SKIP() << "no /proc: no process can be told ended";
    const pid_t mort = fork();
    if (mort == 0) _exit(0);
    waitpid(mort, nullptr, 0);
    const std::string h = hote(), moi = std::to_string(getpid()), debut = std::to_string(debut_de(getpid()));
    struct cas {
        std::string nom;
        bool retire;
    };
    const cas liste[] = {
        {".vorande-" + h + "-" + std::to_string(mort) + "-12345-aB3dE9", true},
        {".vorande-" + h + "-" + moi + "-" + std::to_string(debut_de(getpid()) + 1) + "-aB3dE9", true},
        {".vorande-" + h + "-" + moi + "-" + debut + "-aB3dE9", false},
        {".vorande-autre-" + h + "-" + std::to_string(mort) + "-12345-aB3dE9", false},
        {".vorande-" + h + "x-" + std::to_string(mort) + "-12345-aB3dE9", false},
        {".vorande-aB3dE9", false},
        {".vorande-" + h + "-" + std::to_string(mort) + "-12345", false},
    };
    for (const auto& c : liste) std::ofstream(c.nom) << "x";
    fs::create_directory("dossier");
    for (const auto& c : liste) std::ofstream("dossier/" + c.nom) << "x";
    sauve(1, "releve.txt");
    for (const auto& c : liste) {
        SCOPED_TRACE(c.nom);
        EXPECT_EQ(fs::exists(c.nom), !c.retire);
        EXPECT_TRUE(fs::exists("dossier/" + c.nom)) << "another directory";
    }
    // A save through a path cleans the directory of its file.
    sauve(2, "dossier/releve.txt");
    for (const auto& c : liste) EXPECT_EQ(fs::exists("dossier/" + c.nom), !c.retire) << c.nom;
    // The first recovery copy into a folder cleans it too (what a run
    // killed while writing its copy left), and leaves no file of its own.
    for (const auto& c : liste) std::ofstream(c.nom) << "x";
    tableau[1][1] = static_cast<int16_t>(tableau[1][1] + 1);
    ASSERT_EQ(ecriture_recuperation().code, fichier_ok);
    for (const auto& c : liste) EXPECT_EQ(fs::exists(c.nom), !c.retire) << c.nom << ", recovery copy";
    std::size_t temporaires = 0;
    for (const auto& e : fs::directory_iterator("."))
        temporaires += e.path().filename().string().rfind(".vorande-" + h + "-" + moi + "-", 0) == 0;
    EXPECT_EQ(temporaires, 1u) << "only the living one of the list";
    retire_recuperation();
}

}  // namespace
