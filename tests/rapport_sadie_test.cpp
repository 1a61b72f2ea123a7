// SADIE: the distance to regularity on tables small enough to solve by
// hand, the flows' signs, the cases it cannot be computed, and the
// randomisations giving the same figures in one process or several.
// (The end-to-end test holds D to SciPy's HiGHS on larger tables.)
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "rapport/sadie.h"

namespace {

struct cas_distance {
    const char* nom;
    std::vector<double> x, y;
    std::vector<int32_t> comptes;
    double d;
    std::vector<double> y_flux;
};

TEST(RapportSadie, DistanceDeTablesResoluesALaMain) {
    const double r2 = std::sqrt(2.0);
    const cas_distance cas[] = {
        {"two units", {1, 2}, {1, 1}, {2, 0}, 1, {1, -1}},
        // m = 1: one object moves 1, one moves 2.
        {"a row from one end", {1, 2, 3}, {1, 1, 1}, {3, 0, 0}, 3, {1.5, -1, -2}},
        // m = 1/3, a fraction: a third of an object to each neighbour.
        {"a fractional mean", {1, 2, 3}, {1, 1, 1}, {1, 0, 0}, 1, {1.5, -1, -2}},
        {"a corner of 2 × 2", {1, 2, 1, 2}, {1, 1, 2, 2}, {4, 0, 0, 0}, 2 + r2, {(2 + r2) / 3, -1, -1, -r2}},
        // The unit at the mean neither gives nor receives.
        {"one at the mean", {1, 2, 3}, {1, 1, 1}, {2, 1, 0}, 2, {2, 0, -2}},
        {"already even", {1, 2}, {1, 1}, {5, 5}, 0, {0, 0}},
    };
    for (const cas_distance& c : cas) {
        std::vector<double> y(c.comptes.size());
        const double d = distance_regularite(static_cast<int>(c.comptes.size()), c.x.data(), c.y.data(),
                                             c.comptes.data(), y.data());
        EXPECT_NEAR(d, c.d, 1e-12) << c.nom;
        for (std::size_t i = 0; i < y.size(); ++i) EXPECT_NEAR(y[i], c.y_flux[i], 1e-12) << c.nom << " unit " << i;
    }
}

auto r = std::make_unique<releve>();
resultats_sadie s, autre;

void remplit(const std::vector<std::vector<int16_t>>& t, edition ed = edition::grille) {
    *r = releve{};
    r->ed = ed;
    r->diametre = ed == edition::cercles ? 25 : 0;
    r->lignes = static_cast<int>(t.size());
    r->colonnes = static_cast<int>(t[0].size());
    for (std::size_t l = 0; l < t.size(); ++l)
        for (std::size_t c = 0; c < t[l].size(); ++c) {
            r->comptes[l][c] = t[l][c];
            r->negatifs += t[l][c] < 0;
        }
}

TEST(RapportSadie, NonCalculablesAvecLeurRaison) {
    const struct {
        std::vector<std::vector<int16_t>> t;
        raison_sadie raison;
        int unites;
    } cas[] = {{{{4}}, raison_sadie::une_unite, 1},
               {{{3, -1}}, raison_sadie::une_unite, 1},
               {{{2, 2}, {2, -5}}, raison_sadie::comptes_egaux, 3},
               {{{0, 0, 0}}, raison_sadie::comptes_egaux, 3}};
    // A table of 10,000 ones and 10,000 zeros: 10⁸ donor-receiver pairs.
    std::vector<std::vector<int16_t>> grande(releve_lignes_max, std::vector<int16_t>(releve_colonnes_max));
    for (std::size_t l = 0; l < grande.size(); ++l) std::fill(grande[l].begin(), grande[l].end(), int16_t(l % 2));
    for (const auto& c : cas) {
        remplit(c.t);
        calcule_sadie(*r, {99, 1, 1, nullptr}, s);
        EXPECT_TRUE(s.demande);
        EXPECT_EQ(s.raison, c.raison);
        EXPECT_EQ(s.unites, c.unites);
        EXPECT_FALSE(s.d || s.i_a || s.p_a || s.v_i || s.v_j);
    }
    remplit(grande);
    calcule_sadie(*r, {99, 1, 1, nullptr}, s);
    EXPECT_EQ(s.raison, raison_sadie::trop_de_paires);
    EXPECT_EQ(s.unites, releve_lignes_max * releve_colonnes_max);
    // One donor among 20,000 units: few pairs, but a million randomisations would keep 240 GB.
    for (auto& ligne : grande) std::fill(ligne.begin(), ligne.end(), int16_t{0});
    grande[0][0] = 5;
    remplit(grande);
    calcule_sadie(*r, {sadie_randomisations_max, 1, 1, nullptr}, s);
    EXPECT_EQ(s.raison, raison_sadie::trop_de_tirages);
    calcule_sadie(*r, {0, 1, 1, nullptr}, s);
    EXPECT_FALSE(s.demande);
}

// Units are the cells with a count; a negative one is left out, and ν
// follows each unit's flow: positive above the mean, negative below.
TEST(RapportSadie, IndiceSuitDonneursEtReceveurs) {
    remplit({{9, 7, 0, 0, 1}, {8, -2, 0, 1, 0}, {3, 0, 0, 0, 2}, {0, 0, 1, 0, 0}});
    calcule_sadie(*r, {199, 7, 1, nullptr}, s);
    ASSERT_EQ(s.raison, raison_sadie::aucune);
    ASSERT_EQ(s.unites, 19);
    const double m = 32.0 / 19;
    int taches = 0, trouees = 0;
    for (int i = 0; i < s.unites; ++i) {
        const int v = r->comptes[s.ligne[i] - 1][s.colonne[i] - 1];
        EXPECT_GE(v, 0);
        EXPECT_EQ(s.nu[i] > 0, v > m) << s.ligne[i] << "," << s.colonne[i];
        EXPECT_EQ(s.nu[i] < 0, v < m) << s.ligne[i] << "," << s.colonne[i];
        taches += s.nu[i] > sadie_seuil_tache;
        trouees += s.nu[i] < sadie_seuil_trouee;
    }
    EXPECT_EQ(s.taches, taches);
    EXPECT_EQ(s.trouees, trouees);
    EXPECT_GT(*s.i_a, 1);
    EXPECT_GT(*s.v_i, 0);
    EXPECT_LT(*s.v_j, 0);
    for (const auto& p : {s.p_a, s.p_v_i, s.p_v_j}) EXPECT_TRUE(*p >= 0 && *p <= 1);
}

bool memes(const std::optional<double>& a, const std::optional<double>& b) {
    return a.has_value() == b.has_value() && (!a || std::memcmp(&*a, &*b, sizeof(double)) == 0);
}

// Each randomisation draws from its own seed: any share between processes
// gives the same figures, bit for bit; another seed gives others.
TEST(RapportSadie, MemesChiffresPourToutNombreDeProcessus) {
    remplit({{0, 1, 0, 5, 0, 2}, {3, 0, 0, 0, 1, 0}, {0, 0, 4, 0, 0, 0}, {1, 0, 0, 2, 0, 6}, {0, 0, 1, 0, 0, 0}},
            edition::cercles);
    calcule_sadie(*r, {301, 42, 1, nullptr}, s);
    for (int processus : {2, 5, 64}) {
        calcule_sadie(*r, {301, 42, processus, nullptr}, autre);
        for (const auto m : {&resultats_sadie::d, &resultats_sadie::e_a, &resultats_sadie::i_a, &resultats_sadie::p_a,
                             &resultats_sadie::v_i, &resultats_sadie::p_v_i, &resultats_sadie::v_j,
                             &resultats_sadie::p_v_j})
            EXPECT_TRUE(memes(s.*m, autre.*m)) << processus;
        EXPECT_EQ(std::memcmp(s.nu.data(), autre.nu.data(), sizeof(double) * static_cast<std::size_t>(s.unites)), 0);
    }
    calcule_sadie(*r, {301, 43, 1, nullptr}, autre);
    EXPECT_EQ(*s.d, *autre.d);
    EXPECT_NE(*s.e_a, *autre.e_a);
}

}  // namespace
