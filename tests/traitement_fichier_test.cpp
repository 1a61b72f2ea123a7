// The file menu (F9) from the main menu: saves and reads through the
// browser or a known name, in a directory of the test's own.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>

#include <cstring>

#include "donnees/fichier.h"
#include "etat_donnees.h"
#include "panne_disque.h"
#include "repertoire_temporaire.h"
#include "scenario_grille.h"
#include "toolkit/ecran/fenetres.h"

namespace fs = std::filesystem;

namespace {

// Long enough for the popup's pause; the scripts end on a key wait.
constexpr long fin_ms = 1000;

// From program start; continue_ keeps the count data (and starts again from
// the main menu).
issue_scenario joue(std::vector<touche_script> t) { return lance(std::move(t), fin_ms); }
issue_scenario continue_(std::vector<touche_script> t) { return lance(std::move(t), fin_ms, true); }

std::vector<touche_script> k(std::initializer_list<uint16_t> codes) { return touches(codes); }
const uint16_t f1 = touche_f1, f2 = touche_f2, f3 = touche_f3, f9 = touche_f9, esc = touche_echap,
               une_touche = touche_caractere('x');

// The 3 x 2 table 0 2 2 / 5 0 2, typed through the data entry.
std::vector<touche_script> tape_exemple() { return script({k({f1}), tape("3\r2\r\r2\r2\r5\r\r2\r")}); }
const std::string fichier_exemple = "    3     2\r\n   0    2    2 \r\n   5    0    2 \r\n";
// A save through the browser under nom, its popup closed, back to the file menu.
std::vector<touche_script> sauve(const std::string& nom) { return script({k({f9, f1}), tape(nom), k({une_touche})}); }

bool navigateur_affiche() { return texte_a(45, 4, "FICHIERS DU REPERTOIRE COURANT"); }

void verifie_menu_fichier() {
    EXPECT_EQ(cellule_ecran(10, 16).car, 0xD5);
    EXPECT_EQ(cellule_ecran(70, 24).car, 0xBE);
    EXPECT_TRUE(couleurs_a(10, 16, 61, attr(blanc, bleu)));
    EXPECT_EQ(cellule_ecran(11, 23).attr >> 4, bleu);
    const struct {
        int x;
        const char* touche;
        const char* legende;
    } caps[] = {{18, "\xB3" "F.1\xB3", "SAUVER."}, {28, "\xB3" "F.2\xB3", " LIRE. "},
                {38, "\xB3" "F.3\xB3", "RENOMER"}, {58, "\xB3" "ESC\xB3", " MENU. "}};
    for (const auto& c : caps) {
        EXPECT_TRUE(texte_a(c.x, 20, c.touche));
        EXPECT_TRUE(texte_a(c.x - 1, 22, c.legende));
    }
    EXPECT_TRUE(texte_a(1, 1, std::string(80, ' ')));
    EXPECT_EQ(cellule_ecran(1, 1).attr, attr(blanc, noir));
    EXPECT_EQ(console.forme_curseur, 0);
}

// The popup's text line from column 22, as long as the working text.
void verifie_popup(const std::string& texte, std::size_t largeur) {
    EXPECT_TRUE(texte_a(22, 16, texte + std::string(largeur > texte.size() ? largeur - texte.size() : 0, ' ')));
    EXPECT_TRUE(texte_a(52, 17, "[Touche]"));
    EXPECT_TRUE(couleurs_a(20, 16, 41, attr(jaune, rouge)));
}
const std::string sauvegarde_terminee(cp("      Sauvegarde terminée !       "_cp));
const std::string lecture_terminee(cp("      Lecture terminée !!!      "_cp));
constexpr std::size_t largeur_sauvegarde = 34, largeur_lecture = 32;

std::vector<std::string> restes() {
    std::vector<std::string> v;
    for (const auto& e : fs::directory_iterator("."))
        if (e.path().filename().string().rfind(".vorande-", 0) == 0) v.push_back(e.path().string());
    return v;
}

using MenuFichier = DansUnRepertoire;

TEST_F(MenuFichier, TheScreenAndTheKeysThatDoNothing) {
    joue(k({f9}));
    verifie_menu_fichier();
    const auto ecran = console.cellules;
    joue(script({k({f9, touche_f4, touche_f5, touche_f10, touche_entree, touche_haut}), tape("az1.")}));
    EXPECT_EQ(console.cellules, ecran);
    EXPECT_TRUE(fs::is_empty("."));
    const issue_scenario issue = joue(k({f9, esc}));
    EXPECT_FALSE(issue.termine);
    verifie_menu_complet();
}

TEST_F(MenuFichier, FirstSaveAsksForTheNameInTheBrowser) {
    joue(script({tape_exemple(), k({f9, f1})}));
    EXPECT_TRUE(navigateur_affiche());
    joue(script({tape_exemple(), k({f9, f1}), tape("releve.dat\r")}));
    verifie_popup(sauvegarde_terminee, largeur_sauvegarde);
    // The name keeps its padding; the file on disk does not.
    EXPECT_STREQ(nomfichier, "releve  .dat");
    EXPECT_EQ(contenu("releve.dat"), fichier_exemple);
    EXPECT_TRUE(restes().empty());
    // One key closes the popup over the file menu.
    joue(k({f9}));
    const auto menu_fichier = console.cellules;
    joue(script({tape_exemple(), k({f9, f1}), tape("releve.dat\r"), k({une_touche})}));
    EXPECT_EQ(console.cellules, menu_fichier);
    EXPECT_EQ(fenetres.ouvertes, 0);
}

TEST_F(MenuFichier, ASecondSaveUsesTheKnownNameWithoutTheBrowser) {
    joue(script({tape_exemple(), k({f9, f1}), tape("releve.dat\r"), k({une_touche, esc})}));
    verifie_menu_complet();
    tableau[1][1] = 7;
    const issue_scenario issue = continue_(k({f9, f1}));
    EXPECT_FALSE(navigateur_affiche());
    verifie_popup(sauvegarde_terminee, largeur_sauvegarde);
    EXPECT_GE(issue.horloge_ms, 300);
    EXPECT_EQ(contenu("releve.dat"), "    3     2\r\n   7    2    2 \r\n   5    0    2 \r\n");
}

TEST_F(MenuFichier, EscapeInTheBrowserStartsTheMenuOverAndSavesNothing) {
    joue(k({f9}));
    const auto menu_fichier = console.cellules;
    joue(script({tape_exemple(), k({f9, f1}), tape("releve.dat"), k({esc})}));
    EXPECT_EQ(console.cellules, menu_fichier);
    EXPECT_STREQ(nomfichier, "");
    EXPECT_TRUE(fs::is_empty("."));
    joue(script({tape_exemple(), k({f9, f1, esc, f1})}));
    EXPECT_TRUE(navigateur_affiche());
    joue(script({tape_exemple(), k({f9, f2, esc, f2})}));
    EXPECT_TRUE(navigateur_affiche());
}

TEST_F(MenuFichier, AnEmptyNameIsRefusedInThePopupAndAskedAgain) {
    joue(script({tape_exemple(), k({f9, f1}), entree()}));
    verifie_popup("Aucun nom de fichier", largeur_sauvegarde);
    EXPECT_STREQ(nomfichier, "");
    EXPECT_TRUE(fs::is_empty("."));
    joue(script({tape_exemple(), k({f9, f1}), entree(), k({une_touche, f1})}));
    EXPECT_TRUE(navigateur_affiche());
    joue(script({tape_exemple(), k({f9, f2}), entree()}));
    verifie_popup("Aucun nom de fichier", largeur_lecture);
}

TEST_F(MenuFichier, ReadAlwaysAsksAndTheNameItTakesIsTheNextSavesName) {
    fichier("autre.dat", "    1     1\r\n   4 \r\n");
    joue(script({tape_exemple(), k({f9, f1}), tape("releve.dat\r"), k({une_touche, f2})}));
    EXPECT_TRUE(navigateur_affiche());
    joue(script({tape_exemple(), k({f9, f1}), tape("releve.dat\r"), k({une_touche, f2}), tape("autre.dat\r")}));
    verifie_popup(lecture_terminee, largeur_lecture);
    EXPECT_STREQ(nomfichier, "autre   .dat");
    EXPECT_EQ(xfintab, 1);
    EXPECT_EQ(tableau[1][1], 4);
    tableau[1][1] = 6;
    continue_(k({f9, f1}));
    EXPECT_FALSE(navigateur_affiche());
    EXPECT_EQ(contenu("autre.dat"), "    1     1\r\n   6 \r\n");
    EXPECT_EQ(contenu("releve.dat"), fichier_exemple);
}

TEST_F(MenuFichier, ASurveySavedIsReadBackInAFreshRun) {
    joue(script({tape_exemple(), k({f9, f1}), tape("releve.dat\r"), k({une_touche, esc})}));
    ASSERT_EQ(contenu("releve.dat"), fichier_exemple);
    const etat tape_au_clavier = etat::actuel();
    // A fresh run: nothing in memory.
    joue(script({k({f9, f2}), tape("releve.dat\r")}));
    verifie_popup(lecture_terminee, largeur_lecture);
    continue_(k({touche_f2}));
    EXPECT_EQ(etat::actuel(), tape_au_clavier);
    EXPECT_TRUE(texte_a(26, 7, " 2........"));
    EXPECT_TRUE(texte_a(26, 9, " 3........"));
    EXPECT_TRUE(texte_a(26, 12, " 1........"));
    EXPECT_TRUE(texte_a(39, 12, ".....5   "));
}

TEST_F(MenuFichier, TheBrowserListsTheSavedFileAndTypedCp437BecomesUtf8OnDisk) {
    joue(script({tape_exemple(), k({f9, f1}), tape("r"), k({0x0082}), tape("v.dat\r"), k({une_touche, f2})}));
    EXPECT_TRUE(fs::exists("r\xC3\xA9v.dat"));
    EXPECT_TRUE(texte_a(46, 9, "  r\x82v.dat"));
    joue(script({k({f9, f2}), tape("r"), k({0x0082}), tape("v.dat\r")}));
    verifie_popup(lecture_terminee, largeur_lecture);
    EXPECT_EQ(xfintab, 3);
}

TEST_F(MenuFichier, ThePaddingBeforeTheDotIsNotPartOfTheNameOnDisk) {
    const struct {
        const char* tape;
        const char* sur_disque;
    } cas[] = {
        {"AB.DAT", "AB.DAT"},   {"ABCDEFGH.IJK", "ABCDEFGH.IJK"}, {"A B.C", "A B.C"},
        {" AB.C", " AB.C"},     {".DAT", "        .DAT"},          {"AB", "AB"},
        {"AB-", "AB."},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.tape);
        for (const auto& e : fs::directory_iterator(".")) fs::remove(e.path());
        joue(script({tape_exemple(), k({f9, f1}), tape(c.tape), entree()}));
        verifie_popup(sauvegarde_terminee, largeur_sauvegarde);
        EXPECT_EQ(contenu(c.sur_disque), fichier_exemple);
        EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 1);
        // And the same typed name reads it back.
        joue(script({k({f9, f2}), tape(c.tape), entree()}));
        verifie_popup(lecture_terminee, largeur_lecture);
    }
}

TEST_F(MenuFichier, RenameTakesAWordAndKeepsItsBox) {
    joue(script({k({f9, f3}), tape("   \r")}));
    // Blanks only: still waiting for a word, in the box.
    EXPECT_TRUE(texte_a(22, 5, "Nom du fichier :"));
    EXPECT_TRUE(couleurs_a(22, 5, 16, attr(blanc, bleu)));
    EXPECT_EQ(console.forme_curseur, 2);
    EXPECT_EQ(console.curx, 39);
    EXPECT_EQ(console.cury, 5);
    EXPECT_STREQ(nomfichier, "");
    joue(script({tape_exemple(), k({f9, f3}), tape("   \rjour1.dat\r")}));
    EXPECT_STREQ(nomfichier, "jour1.dat");
    EXPECT_EQ(console.forme_curseur, 0);
    EXPECT_TRUE(fs::is_empty("."));
    const auto avec_boite = console.cellules;
    // The next save uses it; the box is there again once the popup closes.
    joue(script({tape_exemple(), k({f9, f3}), tape("jour1.dat\r"), k({f1, une_touche})}));
    EXPECT_EQ(contenu("jour1.dat"), fichier_exemple);
    EXPECT_EQ(console.cellules, avec_boite);
    // And after the browser and the read.
    joue(script({tape_exemple(), k({f9, f3}), tape("jour1.dat\r"), k({f1, une_touche, f2}), tape("jour1.dat\r"),
                 k({une_touche})}));
    EXPECT_EQ(console.cellules, avec_boite);
}

TEST_F(MenuFichier, RenameEchoRunsToTheScreensEdgeAndNoFurther) {
    joue(script({k({f9, f3}), tape(std::string(50, 'n'))}));
    EXPECT_TRUE(texte_a(21, 5, " Nom du fichier : " + std::string(41, 'n') + " "));
    EXPECT_TRUE(couleurs_a(39, 5, 22, attr(blanc, bleu)));  // the box's colours, then the cells' own
    EXPECT_EQ(console.curx, 80);
    joue(script({k({f9, f3}), tape(std::string(50, 'n') + "\r")}));
    EXPECT_EQ(std::string(nomfichier), std::string(41, 'n'));
    // A shorter name at the next prompt shows alone: nothing of the long one
    // stays past the box.
    joue(script({k({f9, f3}), tape(std::string(50, 'n') + "\r"), k({f3}), tape("b\r")}));
    std::string attendu("b");
    attendu.append(20, ' ');
    attendu += '\xB3';
    attendu.append(20, ' ');
    EXPECT_TRUE(texte_a(39, 5, attendu));
}

// A save that cannot complete shows why, and leaves the old file as it was.
const std::string ancien = "    1     1\r\n   9 \r\n";

void verifie_ancien_intact() {
    EXPECT_EQ(contenu("releve.dat"), ancien);
    EXPECT_TRUE(restes().empty());
}

TEST_F(MenuFichier, SavingUnderADirectoryNameFails) {
    fs::create_directory("DOSSIER");
    joue(script({tape_exemple(), k({f9, f1}), tape("DOSSIER\r")}));
    verifie_popup(std::string(cp("Ce nom désigne un répertoire"_cp)), largeur_sauvegarde);
    EXPECT_TRUE(fs::is_directory("DOSSIER"));
    EXPECT_TRUE(fs::is_empty("DOSSIER"));
    EXPECT_TRUE(restes().empty());
}

// A file the user may not write, in a directory they may not write either:
// nowhere to put the table. (A writable file there is written in place.)
TEST_F(MenuFichier, SavingWhereNothingCanBeWrittenFails) {
    fichier("releve.dat", ancien);
    fs::permissions("releve.dat", fs::perms(0444));
    fs::permissions(".", fs::perms(0555));
    sans_privileges([] {
        joue(script({tape_exemple(), k({f9, f1}), tape("releve.dat\r")}));
        verifie_popup(std::string(cp("Accès refusé"_cp)), largeur_sauvegarde);
        verifie_ancien_intact();
    });
    verifie_ancien_intact();
}

TEST_F(MenuFichier, AWritableFileInADirectoryThatCannotBeWrittenIsSavedInPlace) {
    fichier("releve.dat", ancien);
    fs::permissions("releve.dat", fs::perms(0666));
    fs::permissions(".", fs::perms(0555));
    sans_privileges([] {
        joue(script({tape_exemple(), k({f9, f1}), tape("releve.dat\r")}));
        verifie_popup(std::string(cp("      Sauvegarde terminée !       "_cp)), largeur_sauvegarde);
        EXPECT_EQ(contenu("releve.dat"), fichier_exemple);
        EXPECT_TRUE(restes().empty());
    });
}

TEST_F(MenuFichier, SavingPastTheFileSizeLimitFails) {
    fichier("releve.dat", ancien);
    const pid_t p = fork();
    ASSERT_GE(p, 0);
    if (p == 0) {
        rlimit limite{64, 64};
        signal(SIGXFSZ, SIG_IGN);
        if (setrlimit(RLIMIT_FSIZE, &limite) != 0) _exit(3);
        reinitialise_grille();
        xfintab = 10;
        yfintab = 10;
        std::strcpy(nomfichier, "releve.dat");
        continue_(k({f9, f1}));
        verifie_popup(std::string(cp("Erreur d'écriture"_cp)), largeur_sauvegarde);
        verifie_ancien_intact();
        std::fflush(stdout);
        _exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int statut = 0;
    ASSERT_EQ(waitpid(p, &statut, 0), p);
    ASSERT_TRUE(WIFEXITED(statut));
    EXPECT_EQ(WEXITSTATUS(statut), 0);
    verifie_ancien_intact();
}

TEST_F(MenuFichier, AFailedReadShowsWhyAndLeavesTheTable) {
    fichier("abime.dat", "    2     2\r\n   1    x \r\n");
    fichier("court.dat", "    2     2\r\n   1    2 \r\n");
    std::string cercles = " 50\r\n    5     5\r\n";
    for (int l = 0; l < 5; ++l) cercles += "   1    2    3    4    5 \r\n";
    fichier("cercles.dat", cercles);
    fs::create_directory("DOSSIER");
    struct cas {
        const char* nom;
        std::string texte;
    } liste[] = {
        {"abime.dat\r", "Ligne 2 : nombre attendu"},
        {"court.dat\r", "Ligne 3 : fichier incomplet"},
        {"absent.dat\r", "Fichier introuvable"},
        {"DOSSIER\r", std::string(cp("Ce nom désigne un répertoire"_cp))},
        {"cercles.dat\r", std::string(cp("Fichier de l'édition cercles"_cp))},
    };
    for (const auto& c : liste) {
        SCOPED_TRACE(c.nom);
        joue(tape_exemple());
        const etat avant = etat::actuel();
        continue_(script({k({f9, f2}), tape(c.nom)}));
        verifie_popup(c.texte, largeur_lecture);
        EXPECT_EQ(etat::actuel(), avant);
    }
}

// A read refused for a file that is there (here the circle edition's)
// gives the name back: the next F1 saves under the former name, or asks
// for one, and never writes over the file it could not read. A name of no
// file is taken, for a new file.
TEST_F(MenuFichier, ARefusedReadKeepsTheFormerName) {
    const std::string cercles = " 50\r\n    5     5\r\n" + std::string(5 * 27, ' ') + "\r\n";
    fichier("cercles.dat", cercles);
    fichier("abime.dat", "    2     2\r\n   1    x \r\n");
    struct cas {
        const char* nom_avant;  // saved under it first; "": no name yet
        const char* lu;
        const char* nom_apres;
        bool navigateur;        // the next F1 asks for a name
    };
    const cas liste[] = {
        {"releve.dat", "cercles.dat", "releve  .dat", false},
        {"", "cercles.dat", "", true},
        {"releve.dat", "abime.dat", "releve  .dat", false},
        {"releve.dat", "absent.dat", "absent  .dat", false},
    };
    for (const auto& c : liste) {
        SCOPED_TRACE(std::string(c.nom_avant) + " then " + c.lu);
        fs::remove("releve.dat");
        fs::remove("absent.dat");
        const auto avant = script({tape_exemple(), c.nom_avant[0] != '\0' ? sauve(std::string(c.nom_avant) + "\r") : k({})});
        joue(script({avant, k({f9, f2}), tape(std::string(c.lu) + "\r"), k({une_touche})}));
        EXPECT_STREQ(nomfichier, c.nom_apres);
        joue(script({avant, k({f9, f2}), tape(std::string(c.lu) + "\r"), k({une_touche, f1})}));
        EXPECT_EQ(navigateur_affiche(), c.navigateur);
        EXPECT_EQ(contenu("cercles.dat"), cercles);
        if (c.nom_avant[0] != '\0') {
            EXPECT_EQ(contenu(c.nom_apres[0] == 'r' ? "releve.dat" : "absent.dat"), fichier_exemple);
        }
    }
}

// A file that another program saves or reads: after a short wait the
// popup says so, and the table, the file and the name stay as they were.
TEST_F(MenuFichier, ABusyFileIsNeitherSavedNorRead) {
    fichier("autre.dat", "    1     1\r\n   4 \r\n");
    const std::string occupe = "Fichier en cours d'utilisation";
    attente_verrou_ms = 100;
    for (short verrou : {F_RDLCK, F_WRLCK}) {
        const int fd = open("autre.dat", O_RDWR | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        struct flock l {};
        l.l_type = verrou;
        l.l_whence = SEEK_SET;
        ASSERT_EQ(fcntl(fd, F_OFD_SETLK, &l), 0);
        joue(script({tape_exemple(), sauve("releve.dat\r"), k({f9, f3}), tape("autre.dat\r"), k({f1})}));
        verifie_popup(occupe, largeur_sauvegarde);
        const etat avant = etat::actuel();
        const auto lit_autre = script({tape_exemple(), sauve("releve.dat\r"), k({f9, f2}), tape("autre.dat\r")});
        joue(lit_autre);
        if (verrou == F_WRLCK) {
            verifie_popup(occupe, largeur_lecture);
            EXPECT_EQ(etat::actuel(), avant);
            joue(script({lit_autre, k({une_touche})}));
            EXPECT_STREQ(nomfichier, "releve  .dat");
        } else {
            verifie_popup(lecture_terminee, largeur_lecture);  // reads do not exclude reads
        }
        close(fd);
        EXPECT_EQ(contenu("autre.dat"), "    1     1\r\n   4 \r\n");
    }
    attente_verrou_ms = 3000;
}

// Failing disks through the screens, each in one run: the failed save
// shows why, the old file stays byte for byte with nothing beside it, and
// the same run goes on to read that file back and return to the menu.
using panne::noms_du_repertoire;

void joue_en_notant(std::vector<touche_script> t) {
    reinitialise_grille();
    panne::joue_en_notant(menu_principal, std::move(t), fin_ms);
}

TEST_F(MenuFichier, AFailingDiskKeepsTheOldFileAndTheProgramGoesOn) {
    const struct {
        panne::lieu lieu;
        std::string raison;
    } liste[] = {
        {panne::lieu::taille_limitee, std::string(cp("Erreur d'écriture"_cp))},
        {panne::lieu::disque_plein, "Disque plein"},
        {panne::lieu::lecture_seule, std::string(cp("Accès refusé"_cp))},
    };
    for (const auto& c : liste) {
        SCOPED_TRACE(panne::nom(c.lieu));
        const std::string r = panne::dans_le_lieu(c.lieu, "releve.dat", ancien, [&c] {
            const std::vector<std::string> avant = noms_du_repertoire();
            joue_en_notant(script({tape_exemple(), k({f9, f1}), tape("releve.dat\r"), k({une_touche, f2}),
                                   tape("releve.dat\r"), k({une_touche, esc})}));
            ASSERT_EQ(panne::popups.size(), 2u);
            EXPECT_EQ(panne::popups[0], c.raison);
            EXPECT_EQ(panne::popups[1], std::string(cp("Lecture terminée !!!"_cp)));
            EXPECT_EQ(contenu("releve.dat"), ancien);
            EXPECT_EQ(noms_du_repertoire(), avant);
            // The old file's one count, read back after the failure.
            EXPECT_EQ(xfintab, 1);
            EXPECT_EQ(yfintab, 1);
            EXPECT_EQ(tableau[1][1], 9);
            verifie_menu_complet();
        });
        if (r.rfind("saute", 0) == 0) {
            std::printf("[  INFO    ] %s left out: %s\n", panne::nom(c.lieu), r.c_str());
            continue;
        }
        EXPECT_EQ(r, "");
        if (c.lieu != panne::lieu::taille_limitee) {
            EXPECT_TRUE(fs::is_empty("lieu"));  // it went with the child
        }
        fs::remove_all("lieu");
    }
}

// A file that changes while it is read: the reader's first read is cut
// short and the file changed then. Written to meanwhile, it is refused and
// the table stays; removed or replaced, it is read whole as it was opened.
// Either way a good file reads next in the same run.
const std::string lu_pendant = "    2     2\r\n   1    2 \r\n   3    4 \r\n";
void tronque() { (void)!truncate("lu.dat", 20); }
void allonge() { std::ofstream("lu.dat", std::ios::binary | std::ios::app) << "   5 \r\n"; }
void reecrit() {  // the same size, another count
    std::fstream f("lu.dat", std::ios::binary | std::ios::in | std::ios::out);
    f.seekp(33);
    f << '8';
}
void supprime() { fs::remove("lu.dat"); }
void remplace() {
    fichier("neuf.dat", "    1     1\r\n   7 \r\n");
    fs::rename("neuf.dat", "lu.dat");
}

TEST_F(MenuFichier, AFileThatChangesWhileReadIsRefusedOrReadAsItWas) {
    const std::string modifie(cp("Fichier modifié pendant la lecture"_cp)), lu(cp("Lecture terminée !!!"_cp));
    const struct {
        const char* nom;
        void (*action)();
        bool refuse;
    } liste[] = {
        {"truncated", tronque, true}, {"grown", allonge, true},      {"rewritten in place", reecrit, true},
        {"removed", supprime, false}, {"replaced", remplace, false},
    };
    for (const auto& c : liste) {
        SCOPED_TRACE(c.nom);
        fichier("lu.dat", lu_pendant);
        fichier("bon.dat", ancien);
        ASSERT_TRUE(panne::vieillit("lu.dat"));
        // Nothing else reads a file in the run: the first read is the reader's.
        panne::premier_morceau = 16;
        panne::pendant_la_lecture = c.action;
        joue_en_notant(script({tape_exemple(), k({f9, f2}), tape("lu.dat\r"), k({une_touche, f2}), tape("bon.dat\r"),
                               k({une_touche, esc})}));
        EXPECT_EQ(panne::pendant_la_lecture, nullptr) << "the reader did not read through read()";
        panne::pendant_la_lecture = nullptr;
        ASSERT_EQ(panne::popups.size(), 2u);
        EXPECT_EQ(panne::popups[0], c.refuse ? modifie : lu);
        etat voulu{};
        voulu.x = 3;
        voulu.y = 2;
        voulu.cellules[1][2] = voulu.cellules[1][3] = voulu.cellules[2][3] = 2;
        voulu.cellules[2][1] = 5;
        if (!c.refuse) {  // the file as it was when opened
            voulu = etat{};
            voulu.x = voulu.y = 2;
            voulu.cellules[1][1] = 1;
            voulu.cellules[1][2] = 2;
            voulu.cellules[2][1] = 3;
            voulu.cellules[2][2] = 4;
        }
        EXPECT_TRUE(panne::etats_aux_popups[0] == voulu);
        EXPECT_EQ(panne::popups[1], lu);
        EXPECT_EQ(tableau[1][1], 9);
        verifie_menu_complet();
        fs::remove("lu.dat");
    }
}

}  // namespace
