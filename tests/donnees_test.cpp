// The tally, in the edition this executable is built for.
#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "donnees/donnees.h"

namespace {

struct cellule {
    int ligne, colonne;
    int16_t valeur;
};

struct cas_tally {
    const char* nom;
    int16_t x, y;
    int16_t fond;                     // every cell of the table, inside and outside
    std::vector<cellule> cellules;    // then these
    std::vector<cellule> changement;  // applied after a first tally
    // Both the expected result and the last slot compared; 0 when no cell in use is positive.
    int16_t highval;
    std::vector<std::pair<int, int>> effectifs;  // slot, cells; the other slots up to highval are 0
};

// Over 3 columns by 2 lines this holds two 0, three 2 and one 5, hence {0, 2}, {2, 3}, {5, 1}
// below.
const std::vector<cellule> exemple = {{1, 1, 0}, {1, 2, 2}, {1, 3, 2}, {2, 1, 5}, {2, 2, 0}, {2, 3, 2}};

std::vector<cellule> avec(std::vector<cellule> v, std::vector<cellule> plus) {
    v.insert(v.end(), plus.begin(), plus.end());
    return v;
}

// Negative, so no count can be mistaken for it.
constexpr int16_t temoin = -7;  // slots the tally must not write

TEST(Decompte, TableDeCas) {
    const cas_tally cas[] = {
        {"aucune cellule", 0, 0, 9, {}, {}, 0, {}},
        {"5 colonnes, 0 ligne", 5, 0, 3, {}, {}, 0, {}},
        {"4 x 3 a zero", 4, 3, 0, {}, {}, 0, {{0, 12}}},
        {"exemple 3 x 2", 3, 2, 0, exemple, {}, 5, {{0, 2}, {2, 3}, {5, 1}}},
        {"tout a 7", 9, 11, 7, {}, {}, 7, {{7, 99}}},
        {"2 devient 3", 3, 2, 0, exemple, {{1, 2, 3}}, 5, {{0, 2}, {2, 2}, {3, 1}, {5, 1}}},
        {"3 devient le plus grand", 2, 2, 2, {}, {{2, 2, 3}}, 3, {{2, 3}, {3, 1}}},
        {"cellules hors dimensions ignorees", 3, 2, 0,
         avec(exemple, {{0, 0, 9}, {0, 1, 9}, {1, 0, 9}, {3, 1, 9}, {1, 4, 9}, {lignes_max, colonnes_max, 32767}}),
         {}, 5, {{0, 2}, {2, 3}, {5, 1}}},
        {"negatifs comptes nulle part", 3, 1, 0, {{1, 1, -5}, {1, 2, -32768}, {1, 3, 2}}, {}, 2, {{2, 1}}},
        {"tout negatif", 2, 2, -1, {}, {}, 0, {}},
        {"32767", 2, 1, 0, {{1, 1, 32767}}, {}, 32767, {{0, 1}, {32767, 1}}},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        reinitialise_donnees();
        for (auto& ligne : tableau)
            for (auto& v : ligne) v = c.fond;
        for (const auto& k : c.cellules) tableau[k.ligne][k.colonne] = k.valeur;
        xfintab = c.x;
        yfintab = c.y;
        effectifs.fill(temoin);
        // The first tally leaves its counts in the slots, so the second must clear them: in "2
        // devient 3" slot 2 has to drop from 3 to 2, not add up.
        if (!c.changement.empty()) {
            calcule_effectifs();
            for (const auto& k : c.changement) tableau[k.ligne][k.colonne] = k.valeur;
        }

        static int16_t avant[lignes_tableau][colonnes_tableau];
        std::memcpy(avant, tableau, sizeof tableau);
        EXPECT_EQ(calcule_effectifs(), c.highval);
        EXPECT_EQ(highval, c.highval);
        EXPECT_EQ(std::memcmp(avant, tableau, sizeof tableau), 0) << "the tally changed the table";
        EXPECT_EQ(xfintab, c.x);
        EXPECT_EQ(yfintab, c.y);

        std::vector<int> attendus(static_cast<std::size_t>(c.highval) + 1, 0);
        for (auto [slot, n] : c.effectifs) attendus[static_cast<std::size_t>(slot)] = n;
        // ASSERT stops at the first wrong slot; the 32767 case compares 32768 of them.
        for (int v = 0; v <= c.highval; ++v)
            ASSERT_EQ(effectifs[static_cast<std::size_t>(v)], attendus[static_cast<std::size_t>(v)]) << "slot " << v;
        // The sum is made in int, so 32767 + 1 gives 32768 without wrapping, and the check is
        // skipped when highval is the last slot.
        if (c.highval + 1 < valeurs_max) {
            EXPECT_EQ(effectifs[static_cast<std::size_t>(c.highval) + 1], temoin) << "slot past highval written";
        }

        // A second tally without changes gives the same result.
        const auto premiers = effectifs;
        EXPECT_EQ(calcule_effectifs(), c.highval);
        EXPECT_EQ(effectifs, premiers);
    }
}

}  // namespace
