// Counts not yet saved, as the grid edition's screens leave them: typed
// through the data entry, saved or read through the file menu, purged.
#include <filesystem>

#include "commun/texte_compte.h"
#include "etat_donnees.h"
#include "repertoire_temporaire.h"
#include "scenario_grille.h"

namespace {

std::vector<touche_script> k(std::initializer_list<uint16_t> codes) { return touches(codes); }
const uint16_t f1 = touche_f1, f2 = touche_f2, f9 = touche_f9, esc = touche_echap, une_touche = touche_caractere('x');

// The 3 x 2 table 0 2 2 / 5 0 2, typed through the data entry.
std::vector<touche_script> tape_exemple() { return script({k({f1}), tape("3\r2\r\r2\r2\r5\r\r2\r")}); }
// A transfer through the browser under nom, its popup closed, back to the menu.
std::vector<touche_script> sauve(const char* nom) { return script({k({f9, f1}), tape(nom), k({une_touche, esc})}); }
std::vector<touche_script> lit(const char* nom) { return script({k({f9, f2}), tape(nom), k({une_touche, esc})}); }

using TableModifieeGrille = DansUnRepertoire;

TEST_F(TableModifieeGrille, ParLesEcrans) {
    fichier("autre.dat", "    1     1\r\n   4 \r\n");
    std::filesystem::create_directory("rep.dat");
    struct cas {
        const char* nom;
        std::vector<touche_script> touches;
        bool modifiee;
    };
    const cas liste[] = {
        {"le menu seul", {}, false},
        {"des comptes tapes", tape_exemple(), true},
        {"tapes puis sauves", script({tape_exemple(), sauve("releve.dat\r")}), false},
        {"sauves, puis un compte change",
         script({tape_exemple(), sauve("releve.dat\r"), k({f1}), tape("7\r"), k({esc})}), true},
        {"sauves, puis parcourus sans rien changer",
         script({tape_exemple(), sauve("releve.dat\r"), k({f1}), tape("\r\r\r"), k({esc})}), false},
        {"une sauvegarde ratee", script({tape_exemple(), sauve("rep.dat\r")}), true},
        {"un fichier lu", lit("autre.dat\r"), false},
        {"un fichier lu, puis change", script({lit("autre.dat\r"), k({f1}), tape("9\r")}), true},
        {"une lecture ratee", script({tape_exemple(), lit("absent.dat\r")}), true},
        {"tapes puis purges", script({tape_exemple(), k({f1, f1, f1})}), false},
        {"un compte laisse par Echap", script({k({f1}), tape("3\r2\r5"), k({esc})}), true},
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

// A count typed but not yet taken with Enter is a change, and the copy
// holds it, also when it is the only one.
TEST_F(TableModifieeGrille, LeCompteEnCoursDeSaisie) {
    struct cas {
        const char* nom;
        std::vector<touche_script> touches;
        bool modifiee;
        int16_t premiere_cellule;  // line 1, column 1, in the copy
    };
    const cas liste[] = {
        {"tape seul apres une sauvegarde", script({tape_exemple(), sauve("releve.dat\r"), k({f1}), tape("9")}), true, 9},
        {"rien de tape apres une sauvegarde", script({tape_exemple(), sauve("releve.dat\r"), k({f1})}), false, 0},
        {"retape pareil", script({tape_exemple(), sauve("releve.dat\r"), k({f1}), tape("0")}), false, 0},
        {"dans le dialogue des dimensions", script({k({f1}), tape("3")}), false, 0},
        {"pendant la question de la purge", script({tape_exemple(), sauve("releve.dat\r"), k({f1}), tape("4"), k({f1})}),
         true, 4},
        {"apres la saisie", script({tape_exemple(), sauve("releve.dat\r"), k({f1}), tape("9"), k({esc})}), true, 9},
    };
    for (const auto& c : liste) {
        SCOPED_TRACE(c.nom);
        reinitialise_grille();
        joue_scenario(menu_principal, c.touches, 1000, note_fin);
        EXPECT_EQ(modifiee_a_la_fin, c.modifiee);
        EXPECT_EQ(copie_a_la_fin.cellules[1][1], c.premiere_cellule);
    }
}

}  // namespace
