// Counts not yet saved, as the circle edition's screens leave them: typed
// in the grid of circles, saved or read through the file menu, purged.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "commun/texte_compte.h"
#include "etat_donnees.h"
#include "scenario_cercles.h"

namespace fs = std::filesystem;

namespace {

std::vector<touche_script> f1() { return une(touche_f1); }
std::vector<touche_script> f2() { return une(touche_f2); }
std::vector<touche_script> f3() { return une(touche_f3); }
std::vector<touche_script> f9() { return une(touche_f9); }
std::vector<touche_script> echap() { return une(touche_echap); }
std::vector<touche_script> touche() { return une(touche_caractere(' ')); }

// A transfer under nom, its popup closed, back to the main menu.
std::vector<touche_script> sauve(const char* nom) { return script({f9(), f1(), tape(nom), touche(), echap()}); }
std::vector<touche_script> lit(const char* nom) { return script({f9(), f2(), tape(nom), touche(), echap()}); }
// 4 and 12 typed in the first circles of the 25 cm grid.
std::vector<touche_script> tape_comptes() { return script({f1(), f1(), tape("4\r12\r"), echap()}); }

class TableModifieeCercles : public ::testing::Test {
protected:
    void SetUp() override {
        avant_ = fs::current_path();
        fs::create_directories(VORANDE_TMP_TESTS);
        std::string modele = std::string(VORANDE_TMP_TESTS) + "/secours-cercles-XXXXXX";
        ASSERT_NE(mkdtemp(modele.data()), nullptr);
        dossier_ = modele;
        fs::current_path(dossier_);
    }
    void TearDown() override {
        fs::current_path(avant_);
        fs::remove_all(dossier_);
    }
    fs::path avant_, dossier_;
};

TEST_F(TableModifieeCercles, ParLesEcrans) {
    {
        std::ofstream f("grille50.txt", std::ios::binary);
        f << " 50\r\n    5     5\r\n";
        for (int l = 0; l < 5; ++l) f << "   1    2    3    4    5 \r\n";
    }
    fs::create_directory("rep.txt");
    struct cas {
        const char* nom;
        std::vector<touche_script> touches;
        bool modifiee;
    };
    const cas liste[] = {
        {"le menu seul", {}, false},
        {"la grille ouverte et quittee", script({f1(), f1(), echap()}), false},
        {"des comptes tapes", tape_comptes(), true},
        {"tapes puis sauves", script({tape_comptes(), sauve("releve.txt\r")}), false},
        {"sauves, puis un compte change", script({tape_comptes(), sauve("releve.txt\r"), f1(), f1(), tape("5\r")}),
         true},
        {"une sauvegarde ratee", script({tape_comptes(), sauve("rep.txt\r")}), true},
        {"un fichier lu", lit("grille50.txt\r"), false},
        {"une lecture ratee", script({tape_comptes(), lit("absent.txt\r")}), true},
        {"la grille de 50 cm choisie", script({f1(), f2(), f1(), echap()}), true},
        {"tapes puis purges", script({tape_comptes(), f1(), f3(), f3()}), false},
    };
    for (const auto& c : liste) {
        SCOPED_TRACE(c.nom);
        lance(c.touches, 1000);
        EXPECT_EQ(table_modifiee(), c.modifiee);
    }
}

// What an ending program would copy, at the last wait of a run: the
// count being typed stored as Escape stores it. The table itself is left
// as the run had it.
bool modifiee_a_la_fin;
etat copie_a_la_fin;
void note_fin(const console_sans_terminal&) {
    const etat avant = etat::actuel();
    range_saisie();
    modifiee_a_la_fin = table_modifiee();
    copie_a_la_fin = etat::actuel();
    std::memcpy(tableau, avant.cellules, sizeof tableau);
}

// A count typed in a circle but not yet taken with Enter or a move is a
// change, and the copy holds it, also when it is the only one.
TEST_F(TableModifieeCercles, LeCompteEnCoursDeSaisie) {
    struct cas {
        const char* nom;
        std::vector<touche_script> touches;
        bool modifiee;
        int16_t troisieme;  // line 1, circle 3, in the copy
    };
    const cas liste[] = {
        {"tape seul apres une sauvegarde", script({tape_comptes(), sauve("releve.txt\r"), f1(), f1(), tape("\r\r7")}),
         true, 7},
        {"rien de tape", script({tape_comptes(), sauve("releve.txt\r"), f1(), f1(), tape("\r\r")}), false, 0},
        {"tape apres un deplacement", script({tape_comptes(), sauve("releve.txt\r"), f1(), f1(), une(touche_droite),
                                               une(touche_droite), tape("8")}),
         true, 8},
        {"apres la saisie", script({tape_comptes(), sauve("releve.txt\r"), f1(), f1(), tape("\r\r7"), echap()}), true, 7},
    };
    for (const auto& c : liste) {
        SCOPED_TRACE(c.nom);
        reinitialise_cercles();
        joue_scenario(menu_principal, c.touches, 1000, note_fin);
        EXPECT_EQ(modifiee_a_la_fin, c.modifiee);
        EXPECT_EQ(copie_a_la_fin.cellules[1][3], c.troisieme);
    }
}

}  // namespace
