// Counts not yet saved, as the grid edition's screens leave them: typed
// through the data entry, saved or read through the file menu, purged.
#include <filesystem>

#include "repertoire_temporaire.h"
#include "scenario_grille.h"

namespace {

std::vector<touche_script> k(std::initializer_list<uint16_t> codes) { return touches(codes); }
const uint16_t f1 = touche_f1, f2 = touche_f2, f9 = touche_f9, esc = touche_escape, une_touche = touche_caractere('x');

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

}  // namespace
