// The circle edition's file menu: the name prompt, the transfers with their
// popup, the diameter in the file, and the files it refuses.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "donnees/fichier.h"
#include "etat_donnees.h"
#include "panne_disque.h"
#include "scenario_cercles.h"

namespace fs = std::filesystem;

namespace {

std::vector<touche_script> f1() { return une(touche_f1); }
std::vector<touche_script> f2() { return une(touche_f2); }
std::vector<touche_script> f3() { return une(touche_f3); }
std::vector<touche_script> f9() { return une(touche_f9); }
std::vector<touche_script> echap() { return une(touche_echap); }
std::vector<touche_script> touche() { return une(touche_caractere(' ')); }

// The progress popup waits 300 ms before its completion text.
issue_scenario ouvre(std::vector<touche_script> t) { return lance(std::move(t), 1000); }
issue_scenario reouvre(std::vector<touche_script> t) { return reprend(std::move(t), 1000); }

// Every test works in a directory of its own, so the names typed are short.
class MenuFichierCercles : public ::testing::Test {
protected:
    void SetUp() override {
        avant_ = fs::current_path();
        fs::create_directories(VORANDE_TMP_TESTS);
        std::string modele = std::string(VORANDE_TMP_TESTS) + "/cercles-XXXXXX";
        ASSERT_NE(mkdtemp(modele.data()), nullptr);
        dossier_ = modele;
        fs::current_path(dossier_);
        synchro_disque = false;
    }
    void TearDown() override {
        fs::current_path(avant_);
        fs::remove_all(dossier_);
    }
    static std::string contenu(const char* nom) {
        std::ifstream f(nom, std::ios::binary);
        return {std::istreambuf_iterator<char>(f), {}};
    }
    static void ecrit(const char* nom, std::string_view texte) {
        std::ofstream f(nom, std::ios::binary);
        f << texte;
    }

    fs::path avant_, dossier_;
};

void verifie_prompt() {
    EXPECT_EQ(cellule_ecran(20, 4).car, 0xD5);
    EXPECT_EQ(cellule_ecran(60, 6).car, 0xBE);
    EXPECT_TRUE(texte_a(22, 5, "Nom du fichier :"));
    EXPECT_TRUE(couleurs_a(22, 5, 16, attr(blanc, bleu)));
}

void verifie_ecran_fichier() {
    EXPECT_EQ(cellule_ecran(10, 16).car, 0xD5);
    EXPECT_EQ(cellule_ecran(70, 24).car, 0xBE);
    EXPECT_EQ(cellule_ecran(40, 17).attr, attr(blanc, bleu));
    verifie_caps(19, {{18, "\xB3" "F.1\xB3", " SAUVE "}, {28, "\xB3" "F.2\xB3", "LECTURE"}, {38, "\xB3" "F.3\xB3", "NEW NOM"},
                      {48, "\xB3" "F.4\xB3", "REPERT."}, {58, "\xB3" "ESC\xB3", " MENU. "}});
    EXPECT_EQ(cellule_ecran(1, 1).attr, attr(blanc, noir));
}

TEST_F(MenuFichierCercles, TheScreenAndItsIdleKeys) {
    ouvre(f9());
    verifie_ecran_fichier();
    EXPECT_EQ(console.forme_curseur, 0);
    const auto ecran = console.cellules;
    ouvre(script({f9(), une(touche_f4), une(touche_f5), une(touche_f10), tape("ab1\r"), une(touche_haut)}));
    EXPECT_EQ(console.cellules, ecran);
    EXPECT_TRUE(fs::is_empty(dossier_));
    ouvre(script({f9(), echap()}));
    verifie_menu_complet();
    EXPECT_EQ(console.forme_curseur, 2);
}

TEST_F(MenuFichierCercles, FirstSaveAsksTheNameThenShowsTheProgressPopup) {
    ouvre(script({f9(), f1()}));
    verifie_prompt();
    EXPECT_EQ(console.curx, 39);
    EXPECT_EQ(console.cury, 5);
    EXPECT_EQ(console.forme_curseur, 2);
    ouvre(script({f9(), f1(), tape("  releve.txt autre\r")}));
    EXPECT_TRUE(texte_a(22, 16, cp("      Sauvegarde terminée !       "_cp)));
    EXPECT_TRUE(texte_a(52, 17, "[Touche]"));
    EXPECT_TRUE(couleurs_a(22, 16, 34, attr(jaune, rouge)));
    EXPECT_STREQ(nomfichier, "releve.txt");
    EXPECT_TRUE(fs::exists("releve.txt"));
    // One key closes the popup; the prompt box stays above.
    ouvre(script({f9(), f1(), tape("releve.txt\r"), touche()}));
    verifie_ecran_fichier();
    verifie_prompt();
    EXPECT_TRUE(texte_a(39, 5, "releve.txt"));
    EXPECT_TRUE(texte_a(20, 15, "   "));  // the popup is gone
    EXPECT_TRUE(texte_a(20, 16, "\xCD\xCD\xCD"));
    EXPECT_EQ(console.forme_curseur, 0);
}

TEST_F(MenuFichierCercles, AnEmptyLineKeepsThePromptWaiting) {
    ouvre(script({f9(), f1(), tape("\r   \r")}));
    verifie_prompt();
    EXPECT_EQ(nomfichier[0], '\0');
    EXPECT_EQ(console.curx, 39);
    EXPECT_TRUE(fs::is_empty(dossier_));
}

TEST_F(MenuFichierCercles, TheNameRunsToTheScreensEdgeAndNoFurther) {
    const std::string nom = "abcdefghijklmnopqrstuvwxyz0123456789ABCDE";  // 41 characters
    ouvre(script({f9(), f3(), tape(nom + "FGHIJ\r")}));
    EXPECT_EQ(std::string(nomfichier), nom);
    EXPECT_TRUE(texte_a(22, 5, "Nom du fichier : " + nom + " "));
    EXPECT_EQ(console.droite, 80);
    // The next prompt shows the new name alone: nothing of the longer one
    // stays past the box, where the screen is black again.
    for (const auto& autre : {f3(), f2()}) {
        ouvre(script({f9(), f3(), tape(nom + "\r"), autre, tape("b\r")}));
        EXPECT_STREQ(nomfichier, "b");
        EXPECT_TRUE(texte_a(22, 5, "Nom du fichier : b" + std::string(20, ' ') + "\xB3" + std::string(20, ' ')));
        EXPECT_TRUE(couleurs_a(21, 5, 39, attr(blanc, bleu)));
        EXPECT_TRUE(couleurs_a(61, 5, 20, attr(blanc, noir)));
    }
}

TEST_F(MenuFichierCercles, TheNameIsAskedOnceForSavesAndEveryTimeForReads) {
    ouvre(script({f9(), f1(), tape("a.txt\r"), touche(), echap(), f9(), f1()}));
    // Saved again under the same name, without a prompt.
    EXPECT_TRUE(texte_a(22, 16, cp("      Sauvegarde terminée !       "_cp)));
    EXPECT_EQ(cellule_ecran(20, 4).car, ' ');
    // F2 shows the prompt even after a save; its name is the next save's.
    reouvre(script({f9(), f2()}));
    verifie_prompt();
    reouvre(script({f9(), f2(), tape("a.txt\r"), touche(), f1(), touche()}));
    EXPECT_STREQ(nomfichier, "a.txt");
    // F3: a new name, nothing written or read.
    reouvre(script({f9(), f3(), tape("b.txt\r")}));
    EXPECT_STREQ(nomfichier, "b.txt");
    EXPECT_FALSE(fs::exists("b.txt"));
    EXPECT_EQ(console.forme_curseur, 0);
    reouvre(script({f9(), f1(), touche()}));
    EXPECT_TRUE(fs::exists("b.txt"));
}

TEST_F(MenuFichierCercles, A50cmSaveHoldsTheDiameterTheDimensionsAndFiveLinesOfFive) {
    reinitialise_cercles();
    prend_disposition(50);
    for (int l = 1; l <= 5; ++l)
        for (int c = 1; c <= 5; ++c) tableau[l][c] = static_cast<int16_t>(l == 2 && c == 3 ? -7 : l * c);
    tableau[6][1] = 9;  // outside the 50 cm grid: not saved
    reouvre(script({f9(), f1(), tape("g50.txt\r"), touche()}));
    std::string attendu = " 50\r\n    5     5\r\n";
    for (int l = 1; l <= 5; ++l) {
        for (int c = 1; c <= 5; ++c) {
            char cellule[8];
            std::snprintf(cellule, sizeof cellule, "%4d ", l == 2 && c == 3 ? -7 : l * c);
            attendu += cellule;
        }
        attendu += "\r\n";
    }
    EXPECT_EQ(contenu("g50.txt"), attendu);
    EXPECT_EQ(attendu.substr(18, 27), "   1    2    3    4    5 \r\n");
}

TEST_F(MenuFichierCercles, ARoundTripAcrossADiameterSwitchGivesBackTheDiameterItsLayoutAndTheCounts) {
    reinitialise_cercles();
    prend_disposition(50);
    for (int l = 1; l <= 5; ++l)
        for (int c = 1; c <= 5; ++c) tableau[l][c] = static_cast<int16_t>(l * 10 + c);
    const etat sauve = etat::actuel();
    // Save, switch to 25 cm and purge, then read.
    reouvre(script({f9(), f1(), tape("rt.txt\r"), touche(), echap(), f1(), f2(), f3(), f3(), echap()}));
    EXPECT_EQ(varcercle, 25);
    EXPECT_EQ(tableau[1][1], 0);
    reouvre(script({f9(), f2(), tape("rt.txt\r")}));
    EXPECT_TRUE(texte_a(22, 16, cp("      Lecture terminée !!!      "_cp)));
    EXPECT_TRUE(etat::actuel() == sauve);
    EXPECT_EQ(varcercle, 50);
    EXPECT_EQ(valdepcol, 9);
    EXPECT_EQ(valdeplig, 4);
    EXPECT_EQ(pasdedep, 5);
    EXPECT_EQ(fincol, 41);
    EXPECT_EQ(finlig, 21);
    // The next data entry is on the 50 cm grid with the counts read.
    reouvre(script({f1()}));
    EXPECT_TRUE(texte_a(12, 20, cp("Diamètre des cercles : 50 cm."_cp)));
    reouvre(script({f1(), f1(), une(touche_fin)}));
    EXPECT_EQ(console.curx, 43);
    EXPECT_EQ(console.cury, 21);
    EXPECT_TRUE(texte_a(41, 21, "55"));
    EXPECT_TRUE(texte_a(10, 9, "21"));
}

TEST_F(MenuFichierCercles, RefusedFilesChangeNothingAndThePopupSaysWhy) {
    std::string grille_25 = " 25\r\n    9    11\r\n";
    for (int l = 0; l < 11; ++l) grille_25 += "   1    1    1    1    1    1    1    1    1 \r\n";
    const struct cas {
        const char* nom;
        std::string texte;
        const char* raison;
    } cas_[] = {
        {"d30.txt", " 30\r\n    5     5\r\n" + std::string(5 * 27, ' '), "Ligne 1 : diamètre invalide"},
        {"d25.txt", " 25\r\n    5     5\r\n   1    1    1    1    1 \r\n", "Ligne 2 : dimensions fausses"},
        {"grille.txt", "    3     2\r\n   0    2    2 \r\n   5    0    2 \r\n", "Fichier de l'édition grille"},
        {"grille_abimee.txt", "    3     2\r\n   0    2    x \r\n", "Ligne 1 : diamètre invalide"},
        {"court.txt", grille_25.substr(0, grille_25.size() - 30), "Ligne 13 : fichier incomplet"},
        {"absent.txt", "", "Fichier introuvable"},
    };
    for (const cas& c : cas_) {
        if (std::string_view(c.nom) != "absent.txt") ecrit(c.nom, c.texte);
        reinitialise_cercles();
        prend_disposition(50);
        tableau[1][1] = 4;
        tableau[8][8] = 6;
        const etat avant = etat::actuel();
        reouvre(script({f9(), f2(), tape(std::string(c.nom) + "\r")}));
        std::string raison = en_cp437(c.raison);
        raison += std::string(32 - raison.size(), ' ');
        EXPECT_TRUE(texte_a(22, 16, raison)) << c.nom;
        EXPECT_TRUE(texte_a(52, 17, "[Touche]"));
        EXPECT_TRUE(etat::actuel() == avant) << c.nom;
        EXPECT_EQ(valdepcol, 9) << c.nom;
        EXPECT_EQ(fincol, 41) << c.nom;
        EXPECT_STREQ(nomfichier, c.nom);
    }
    // The whole grid-edition picture of a good file reads.
    ecrit("bon.txt", grille_25);
    reouvre(script({f9(), f2(), tape("bon.txt\r")}));
    EXPECT_EQ(varcercle, 25);
    EXPECT_EQ(tableau[11][9], 1);
    EXPECT_EQ(tableau[8][8], 1);
}

// A read refused for a file that is there (here the grid edition's, or
// one another program is saving) gives the name back: the next F1 saves
// under the former name, or asks for one, and never writes over the file
// it could not read. A name of no file is taken, for a new file.
TEST_F(MenuFichierCercles, ARefusedReadKeepsTheFormerName) {
    const std::string grille = "    3     2\r\n   0    2    2 \r\n   5    0    2 \r\n";
    ecrit("reel.txt", grille);
    ecrit("pris.txt", grille);
    struct cas {
        const char* nom_avant;  // saved under it first; "": no name yet
        const char* lu;
        const char* nom_apres;
    };
    const cas liste[] = {
        {"mien.txt", "reel.txt", "mien.txt"},
        {"", "reel.txt", ""},
        {"mien.txt", "pris.txt", "mien.txt"},  // locked by another program
        {"mien.txt", "absent.txt", "absent.txt"},
    };
    const int fd = open("pris.txt", O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    struct flock l {};
    l.l_type = F_WRLCK;
    l.l_whence = SEEK_SET;
    ASSERT_EQ(fcntl(fd, F_OFD_SETLK, &l), 0);
    attente_verrou_ms = 100;
    for (const auto& c : liste) {
        SCOPED_TRACE(std::string(c.nom_avant) + " then " + c.lu);
        fs::remove("mien.txt");
        fs::remove("absent.txt");
        const auto avant =
            script({f9(), c.nom_avant[0] != '\0' ? script({f1(), tape(std::string(c.nom_avant) + "\r"), touche()})
                                                 : std::vector<touche_script>{},
                    f2(), tape(std::string(c.lu) + "\r")});
        ouvre(avant);
        if (std::string_view(c.lu) == "pris.txt") {
            EXPECT_TRUE(texte_a(22, 16, "Fichier en cours d'utilisation  "));
        }
        ouvre(script({avant, touche()}));
        EXPECT_STREQ(nomfichier, c.nom_apres);
        ouvre(script({avant, touche(), f1()}));
        // No name: the prompt waits for one.
        EXPECT_EQ(texte_a(22, 16, cp("      Sauvegarde terminée !       "_cp)), c.nom_apres[0] != '\0');
        EXPECT_EQ(contenu("reel.txt"), grille);
        EXPECT_EQ(contenu("pris.txt"), grille);
    }
    attente_verrou_ms = 3000;
    close(fd);
}

TEST_F(MenuFichierCercles, AFailedSaveSaysWhy) {
    fs::create_directory("rep");
    ouvre(script({f9(), f1(), tape("rep\r")}));
    std::string raison = en_cp437("Ce nom désigne un répertoire");
    raison += std::string(34 - raison.size(), ' ');
    EXPECT_TRUE(texte_a(22, 16, raison));
    EXPECT_TRUE(fs::is_directory("rep"));
}

// Failing disks through the screens, each in one run: the failed save
// shows why, the old file stays byte for byte with nothing beside it, and
// the same run reads that file back and returns to the menu.
std::string fichier_25(int valeur) {
    std::string f = " 25\r\n    9    11\r\n";
    for (int l = 0; l < 11; ++l) {
        for (int c = 0; c < 9; ++c) f += "   " + std::to_string(valeur) + " ";
        f += "\r\n";
    }
    return f;
}

// A count typed in the first circle, then a save, the popup closed, a read
// of the same name, the popup closed, back to the menu.
std::vector<touche_script> sauve_puis_relit(const char* nom, const char* relu) {
    return script({f1(), f1(), tape("5\r"), echap(), f9(), f1(), tape(std::string(nom) + "\r"), touche(), f2(),
                   tape(std::string(relu) + "\r"), touche(), echap()});
}

// The same count typed, then two reads, each popup closed.
std::vector<touche_script> lit_puis_relit(const char* nom, const char* relu) {
    return script({f1(), f1(), tape("5\r"), echap(), f9(), f2(), tape(std::string(nom) + "\r"), touche(), f2(),
                   tape(std::string(relu) + "\r"), touche(), echap()});
}

void joue_en_notant(std::vector<touche_script> t) {
    reinitialise_cercles();
    panne::joue_en_notant(menu_principal, std::move(t), 1000);
}

TEST_F(MenuFichierCercles, AFailingDiskKeepsTheOldFileAndTheProgramGoesOn) {
    const std::string ancien = fichier_25(3);
    const struct {
        panne::lieu lieu;
        const char* raison;
    } liste[] = {
        {panne::lieu::taille_limitee, "Erreur d'écriture"},
        {panne::lieu::disque_plein, "Disque plein"},
        {panne::lieu::lecture_seule, "Accès refusé"},
    };
    for (const auto& c : liste) {
        SCOPED_TRACE(panne::nom(c.lieu));
        const std::string r = panne::dans_le_lieu(c.lieu, "releve.txt", ancien, [&] {
            const std::vector<std::string> avant = panne::noms_du_repertoire();
            joue_en_notant(sauve_puis_relit("releve.txt", "releve.txt"));
            ASSERT_EQ(panne::popups.size(), 2u);
            EXPECT_EQ(panne::popups[0], en_cp437(c.raison));
            EXPECT_EQ(panne::popups[1], en_cp437("Lecture terminée !!!"));
            EXPECT_EQ(panne::etats_aux_popups[0].cellules[1][1], 5);
            EXPECT_EQ(contenu("releve.txt"), ancien);
            EXPECT_EQ(panne::noms_du_repertoire(), avant);
            EXPECT_EQ(tableau[1][1], 3);
            EXPECT_EQ(tableau[11][9], 3);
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
// short and the file changed then. Written to meanwhile, it is refused,
// the table, diameter and layout stay; removed or replaced, it is read
// whole as it was opened, with its own diameter.
std::string fichier_50() {
    std::string f = " 50\r\n    5     5\r\n";
    for (int l = 0; l < 5; ++l) f += "   1    2    3    4    5 \r\n";
    return f;
}
void tronque() { (void)!truncate("lu.txt", 40); }
void allonge() { std::ofstream("lu.txt", std::ios::binary | std::ios::app) << "   5 \r\n"; }
void reecrit() {  // the last count, same size
    std::fstream f("lu.txt", std::ios::binary | std::ios::in | std::ios::out);
    f.seekp(148);
    f << '8';
}
void supprime() { fs::remove("lu.txt"); }
void remplace() {
    std::ofstream("neuf.txt", std::ios::binary) << fichier_25(7);
    fs::rename("neuf.txt", "lu.txt");
}

TEST_F(MenuFichierCercles, AFileThatChangesWhileReadIsRefusedOrReadAsItWas) {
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
        ecrit("lu.txt", fichier_50());
        ecrit("bon.txt", fichier_25(3));
        ASSERT_TRUE(panne::vieillit("lu.txt"));
        // Nothing else reads a file in the run: the first read is the reader's.
        panne::premier_morceau = 16;
        panne::pendant_la_lecture = c.action;
        joue_en_notant(lit_puis_relit("lu.txt", "bon.txt"));
        EXPECT_EQ(panne::pendant_la_lecture, nullptr) << "the reader did not read through read()";
        panne::pendant_la_lecture = nullptr;
        ASSERT_EQ(panne::popups.size(), 2u);
        EXPECT_EQ(panne::popups[0], en_cp437(c.refuse ? "Fichier modifié pendant la lecture" : "Lecture terminée !!!"));
        const etat& e = panne::etats_aux_popups[0];
        if (c.refuse) {
            EXPECT_EQ(e.diametre, 25);
            EXPECT_EQ(e.cellules[1][1], 5);
            EXPECT_EQ(e.cellules[5][5], 0);
        } else {
            EXPECT_EQ(e.diametre, 50);
            EXPECT_EQ(e.x, 5);
            EXPECT_EQ(e.cellules[1][1], 1);
            EXPECT_EQ(e.cellules[5][5], 5);
        }
        EXPECT_EQ(panne::popups[1], en_cp437("Lecture terminée !!!"));
        EXPECT_EQ(varcercle, 25);
        EXPECT_EQ(valdepcol, 5);
        EXPECT_EQ(tableau[11][9], 3);
        verifie_menu_complet();
        fs::remove("lu.txt");
    }
}

}  // namespace
