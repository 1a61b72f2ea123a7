// The circle edition's file menu: the name prompt, the transfers with their
// popup, the diameter in the file, and the files it refuses.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "donnees/fichier.h"
#include "etat_donnees.h"
#include "scenario_cercles.h"

namespace fs = std::filesystem;

namespace {

// One-key scripts, which script() joins in the order the keys are struck.
std::vector<touche_script> f1() { return une(touche_f1); }
std::vector<touche_script> f2() { return une(touche_f2); }
std::vector<touche_script> f3() { return une(touche_f3); }
std::vector<touche_script> f9() { return une(touche_f9); }
std::vector<touche_script> echap() { return une(touche_escape); }
std::vector<touche_script> touche() { return une(touche_caractere(' ')); }

// The progress popup waits 300 ms before its completion text.
issue_scenario ouvre(std::vector<touche_script> t) { return lance(std::move(t), 1000); }
// Goes on from the data and file name in memory, so a test can fill the table first or follow an
// earlier run; ouvre starts without a name, and the prompt comes back.
issue_scenario reouvre(std::vector<touche_script> t) { return reprend(std::move(t), 1000); }

// Every test works in a directory of its own, so the names typed are short.
class FileMenu : public ::testing::Test {
protected:
    void SetUp() override {
        avant_ = fs::current_path();
        fs::create_directories(VORANDE_TMP_TESTS);
        // mkdtemp writes the chosen name over the XXXXXX, so the string has to be modifiable.
        std::string modele = std::string(VORANDE_TMP_TESTS) + "/cercles-XXXXXX";
        ASSERT_NE(mkdtemp(modele.data()), nullptr);
        dossier_ = modele;
        fs::current_path(dossier_);
        synchro_disque = false;
    }
    void TearDown() override {
        // Leaves the directory before removing it; the next test would otherwise start from a
        // current directory that no longer exists.
        fs::current_path(avant_);
        fs::remove_all(dossier_);
    }
    static std::string contenu(const char* nom) {
        // Binary, so that the \r\n line ends are compared byte for byte.
        std::ifstream f(nom, std::ios::binary);
        return {std::istreambuf_iterator<char>(f), {}};
    }
    static void ecrit(const char* nom, std::string_view texte) {
        std::ofstream f(nom, std::ios::binary);
        f << texte;
    }

    fs::path avant_, dossier_;
};

// The label takes columns 22 to 37, so the answer starts at column 39, after one blank.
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

TEST_F(FileMenu, TheScreenAndItsIdleKeys) {
    ouvre(f9());
    verifie_ecran_fichier();
    EXPECT_EQ(console.forme_curseur, 0);
    const auto ecran = console.cellules;
    // Keys with no action on this screen, plain characters and Enter included: the whole screen
    // must stay as it was and no file may appear.
    ouvre(script({f9(), une(touche_f4), une(touche_f5), une(touche_f10), tape("ab1\r"), une(touche_haut)}));
    EXPECT_EQ(console.cellules, ecran);
    EXPECT_TRUE(fs::is_empty(dossier_));
    ouvre(script({f9(), echap()}));
    verifie_menu_complet();
    EXPECT_EQ(console.forme_curseur, 2);
}

TEST_F(FileMenu, FirstSaveAsksTheNameThenShowsTheProgressPopup) {
    ouvre(script({f9(), f1()}));
    verifie_prompt();
    EXPECT_EQ(console.curx, 39);
    EXPECT_EQ(console.cury, 5);
    EXPECT_EQ(console.forme_curseur, 2);
    // Leading blanks are skipped and the name stops at the next one, so "autre" is dropped.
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

TEST_F(FileMenu, AnEmptyLineKeepsThePromptWaiting) {
    // An empty line, then one of blanks only: neither is taken as a name.
    ouvre(script({f9(), f1(), tape("\r   \r")}));
    verifie_prompt();
    EXPECT_EQ(nomfichier[0], '\0');
    EXPECT_EQ(console.curx, 39);
    EXPECT_TRUE(fs::is_empty(dossier_));
}

TEST_F(FileMenu, TheNameRunsToTheScreensEdgeAndNoFurther) {
    // From column 39, 41 characters fill up to column 79 and leave column 80 blank; the five typed
    // after them must be ignored rather than wrap or scroll.
    const std::string nom = "abcdefghijklmnopqrstuvwxyz0123456789ABCDE";  // 41 characters
    ouvre(script({f9(), f3(), tape(nom + "FGHIJ\r")}));
    EXPECT_EQ(std::string(nomfichier), nom);
    EXPECT_TRUE(texte_a(22, 5, "Nom du fichier : " + nom + " "));
    EXPECT_EQ(console.droite, 80);
}

TEST_F(FileMenu, TheNameIsAskedOnceForSavesAndEveryTimeForReads) {
    ouvre(script({f9(), f1(), tape("a.txt\r"), touche(), echap(), f9(), f1()}));
    // Saved again under the same name, without a prompt.
    EXPECT_TRUE(texte_a(22, 16, cp("      Sauvegarde terminée !       "_cp)));
    // Blank where the prompt's corner would be, so the name was not asked again.
    EXPECT_EQ(cellule_ecran(20, 4).car, ' ');
    // F2 shows the prompt even after a save; its name is the next save's.
    reouvre(script({f9(), f2()}));
    verifie_prompt();
    // After the read, F1 saves at once under the name just given, and the last key only closes the
    // popup.
    reouvre(script({f9(), f2(), tape("a.txt\r"), touche(), f1(), touche()}));
    EXPECT_STREQ(nomfichier, "a.txt");
    // F3: a new name, nothing written or read.
    reouvre(script({f9(), f3(), tape("b.txt\r")}));
    EXPECT_STREQ(nomfichier, "b.txt");
    EXPECT_FALSE(fs::exists("b.txt"));
    EXPECT_EQ(console.forme_curseur, 0);
    // No name is typed here: if F1 asked for one, the blank would go into the prompt and b.txt
    // would never be written.
    reouvre(script({f9(), f1(), touche()}));
    EXPECT_TRUE(fs::exists("b.txt"));
}

TEST_F(FileMenu, A50cmSaveHoldsTheDiameterTheDimensionsAndFiveLinesOfFive) {
    reinitialise_cercles();
    prend_disposition(50);
    // One negative count, to see that its sign fits the cell's width.
    for (int l = 1; l <= 5; ++l)
        for (int c = 1; c <= 5; ++c) tableau[l][c] = static_cast<int16_t>(l == 2 && c == 3 ? -7 : l * c);
    tableau[6][1] = 9;  // outside the 50 cm grid: not saved
    reouvre(script({f9(), f1(), tape("g50.txt\r"), touche()}));
    std::string attendu = " 50\r\n    5     5\r\n";
    for (int l = 1; l <= 5; ++l) {
        for (int c = 1; c <= 5; ++c) {
            char cellule[8];
            // Four characters and a blank per cell: -7 gives "  -7 ".
            std::snprintf(cellule, sizeof cellule, "%4d ", l == 2 && c == 3 ? -7 : l * c);
            attendu += cellule;
        }
        attendu += "\r\n";
    }
    EXPECT_EQ(contenu("g50.txt"), attendu);
    // The diameter line takes 5 bytes and the dimensions 13, so the first line of counts starts at
    // 18; it has 5 cells of 5 bytes plus \r\n, 27 in all. This checks the expected text itself
    // against a literal.
    EXPECT_EQ(attendu.substr(18, 27), "   1    2    3    4    5 \r\n");
}

TEST_F(FileMenu, ARoundTripAcrossADiameterSwitchGivesBackTheDiameterItsLayoutAndTheCounts) {
    reinitialise_cercles();
    prend_disposition(50);
    for (int l = 1; l <= 5; ++l)
        for (int c = 1; c <= 5; ++c) tableau[l][c] = static_cast<int16_t>(l * 10 + c);
    const etat sauve = etat::actuel();
    // Save, switch to 25 cm and purge, then read.
    reouvre(script({f9(), f1(), tape("rt.txt\r"), touche(), echap(), f1(), f2(), f3(), f3(), echap()}));
    // Proves that the state really changed before the read; otherwise the comparison below could
    // pass with nothing read.
    EXPECT_EQ(varcercle, 25);
    EXPECT_EQ(tableau[1][1], 0);
    reouvre(script({f9(), f2(), tape("rt.txt\r")}));
    EXPECT_TRUE(texte_a(22, 16, cp("      Lecture terminée !!!      "_cp)));
    EXPECT_TRUE(etat::actuel() == sauve);
    EXPECT_EQ(varcercle, 50);
    // The file holds no layout, only the diameter, dimensions and counts, so the read has to set
    // these again from the 50.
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

TEST_F(FileMenu, RefusedFilesChangeNothingAndThePopupSaysWhy) {
    std::string grille_25 = " 25\r\n    9    11\r\n";
    for (int l = 0; l < 11; ++l) grille_25 += "   1    1    1    1    1    1    1    1    1 \r\n";
    const struct cas {
        const char* nom;
        std::string texte;
        const char* raison;
    } cas_[] = {
        {"d30.txt", " 30\r\n    5     5\r\n" + std::string(5 * 27, ' '), "Ligne 1 : diamètre invalide"},
        {"d25.txt", " 25\r\n    5     5\r\n   1    1    1    1    1 \r\n", "Ligne 2 : dimensions fausses"},
        {"grille.txt", "    3     2\r\n   0    2    2 \r\n   5    0    2 \r\n", "Ligne 1 : diamètre invalide"},
        {"court.txt", grille_25.substr(0, grille_25.size() - 30), "Ligne 13 : fichier incomplet"},
        {"absent.txt", "", "Fichier introuvable"},
    };
    for (const cas& c : cas_) {
        // absent.txt is never created, so its read fails at the opening.
        if (std::string_view(c.nom) != "absent.txt") ecrit(c.nom, c.texte);
        reinitialise_cercles();
        prend_disposition(50);
        tableau[1][1] = 4;
        // Outside the 5 by 5 grid in use: a refused read that clears or overwrites the rest of the
        // table is caught as well.
        tableau[8][8] = 6;
        const etat avant = etat::actuel();
        reouvre(script({f9(), f2(), tape(std::string(c.nom) + "\r")}));
        std::string raison = en_cp437(c.raison);
        // Padded to the popup's 32 columns after the conversion, when each character is one byte;
        // in UTF-8 the accents would count double. "Ligne 1 : diamètre invalide" has 27 characters
        // and gets 5 blanks. A reason may not exceed 32, as the subtraction is unsigned.
        raison += std::string(32 - raison.size(), ' ');
        EXPECT_TRUE(texte_a(22, 16, raison)) << c.nom;
        EXPECT_TRUE(texte_a(52, 17, "[Touche]"));
        EXPECT_TRUE(etat::actuel() == avant) << c.nom;
        EXPECT_EQ(valdepcol, 9) << c.nom;
        EXPECT_EQ(fincol, 41) << c.nom;
        // The name typed is kept even though the read was refused.
        EXPECT_STREQ(nomfichier, c.nom);
    }
    // The whole grid-edition picture of a good file reads.
    ecrit("bon.txt", grille_25);
    reouvre(script({f9(), f2(), tape("bon.txt\r")}));
    EXPECT_EQ(varcercle, 25);
    EXPECT_EQ(tableau[11][9], 1);
    // This cell held the 6 set by the last refused case, so a 1 shows that the read replaced it.
    EXPECT_EQ(tableau[8][8], 1);
}

TEST_F(FileMenu, AFailedSaveSaysWhy) {
    // A directory already has the name typed, so the save can't create its file there.
    fs::create_directory("rep");
    ouvre(script({f9(), f1(), tape("rep\r")}));
    std::string raison = en_cp437("Ce nom désigne un répertoire");
    // The save's popup text is 34 columns wide, against 32 checked for the read's.
    raison += std::string(34 - raison.size(), ' ');
    EXPECT_TRUE(texte_a(22, 16, raison));
    // The failed save must not have replaced the directory with a file.
    EXPECT_TRUE(fs::is_directory("rep"));
}

}  // namespace
