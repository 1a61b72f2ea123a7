// F4 of the main menu: the fixed map of index classes.
#include <array>
#include <cstdint>

#include "grille/grille.h"
#include "toolkit/ecran/fenetres.h"
#include "toolkit/ecran/touches.h"

namespace {

constexpr int lignes_carte = 9;
constexpr int colonnes_carte = 40;

// One row of classes, written as its digits.
constexpr std::array<int16_t, colonnes_carte> rangee(const char (&chiffres)[colonnes_carte + 1]) {
    std::array<int16_t, colonnes_carte> r{};
    for (int c = 0; c < colonnes_carte; ++c) r[static_cast<std::size_t>(c)] = static_cast<int16_t>(chiffres[c] - '0');
    return r;
}

constexpr std::array<std::array<int16_t, colonnes_carte>, lignes_carte> tabcoul = {
    rangee("1112322111111122122333211222221112334555"),
    rangee("1123332211122222223443212233222112234455"),
    rangee("1123443221122222223443212233222112234455"),
    rangee("1234554322222223333333222344332222122345"),
    rangee("1124454322223333333322222345433233222344"),
    rangee("1123443222233344433222223344333343222344"),
    rangee("1112321222233345433333222333333343222233"),
    rangee("1111211122233445554443332222223344322233"),
    rangee("1111111112233455555544332211223443321122"),
};

// Colour of each class, 1 to 5.
constexpr int couleur_classe[6] = {noir, bleu, vert, jaune, rouge_clair, rouge};

}  // namespace

void attrib() {
    textbackground(noir);
    textcolor(blanc);
    clrscr();
    ecrit_a(35, 2, "ATTIBUTION DES INDICES");
    rectangle(1, 20, 15, 60, 24, bleu, blanc);
    bouton(26, 19, "│F.1│"_cp, "SAISIE.");
    bouton(34, 19, "│F.2│"_cp, "TABLEAU");
    bouton(42, 19, "│F.3│"_cp, " TRAME ");
    bouton(50, 19, "│ESC│"_cp, " MENU. ");
    // On the background the last cap left: the full block hides it.
    for (int l = 1; l <= lignes_carte; ++l)
        for (int c = 1; c <= colonnes_carte; ++c) {
            textcolor(couleur_classe[tabcoul[static_cast<std::size_t>(l - 1)][static_cast<std::size_t>(c - 1)]]);
            ecrit_a(20 + c, 4 + l, "█"_cp);
        }
    while (static_cast<uint16_t>(bioskey(0)) != touche_echap) {
    }
}
