// Where the objects are: Moran's I and Geary's c on tables whose values
// R's spdep gives, the cases where they cannot be computed, the
// correlogram, the blocked-quadrat variance, the permutation test and its
// generator.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <vector>

#include "nom_de_cas.h"
#include "rapport/spatial.h"

namespace {

releve r;
resultats_spatiaux s;

using lignes = std::vector<std::vector<int16_t>>;

void remplit(const lignes& t, edition ed = edition::grille) {
    r = releve{};
    r.ed = ed;
    r.diametre = ed == edition::cercles ? 25 : 0;
    r.lignes = static_cast<int>(t.size());
    r.colonnes = static_cast<int>(t[0].size());
    for (std::size_t l = 0; l < t.size(); ++l)
        for (std::size_t c = 0; c < t[l].size(); ++c) {
            const int16_t v = t[l][c];
            r.comptes[l][c] = v;
            if (v < 0) {
                ++r.negatifs;
                continue;
            }
            r.plus_grand = std::max<int>(r.plus_grand, v);
            ++r.effectifs[static_cast<std::size_t>(v)];
        }
}

const resultats_spatiaux& calcule(const lignes& t, edition ed = edition::grille, int permutations = 0,
                                  bool sans_raccourci = false, uint64_t graine = 1) {
    remplit(t, ed);
    calcule_spatial(r, {permutations, graine, sans_raccourci}, s);
    return s;
}

// A 4 × 4 table, its rows all alike or alternating.
lignes quatre(std::vector<int16_t> a, std::vector<int16_t> b) { return {a, b, a, b}; }

// R spdep 1.2-7, moran.test with binary rook weights, randomisation, two-sided.
struct cas_spdep {
    const char* nom;
    lignes table;
    double moran, p;
};

void PrintTo(const cas_spdep& c, std::ostream* o) { *o << nom_de_cas(c.nom); }

class RapportMoranSpdep : public testing::TestWithParam<cas_spdep> {};

TEST_P(RapportMoranSpdep, TourSurQuatreParQuatre) {
    const cas_spdep& c = GetParam();
    for (bool sans_raccourci : {false, true}) {
        calcule(c.table, edition::grille, 0, sans_raccourci);
        const autocorrelation& tour = s.autocorrelations[0];
        EXPECT_EQ(tour.sorte, voisinage::tour);
        EXPECT_EQ(tour.cellules, 16);
        EXPECT_EQ(tour.liens, 24);
        ASSERT_TRUE(tour.moran.valeur && tour.moran.p) << c.nom;
        EXPECT_NEAR(*tour.moran.valeur, c.moran, 1e-7) << c.nom;
        EXPECT_NEAR(*tour.moran.esperance, -1.0 / 15, 1e-12);
        EXPECT_NEAR(*tour.moran.p, c.p, 1e-6 * c.p) << c.nom;
        // The first order of the correlogram is the same statistic.
        EXPECT_NEAR(*s.correlogramme[0].moran.valeur, c.moran, 1e-7) << c.nom;
        EXPECT_NEAR(*s.correlogramme[0].moran.p, c.p, 1e-6 * c.p) << c.nom;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, RapportMoranSpdep,
    testing::Values(cas_spdep{"damier", quatre({0, 3, 0, 3}, {3, 0, 3, 0}), -1, 1.283459e-06},
                    cas_spdep{"bandes d'une", quatre({0, 3, 0, 3}, {0, 3, 0, 3}), 0, 0.7294341},
                    cas_spdep{"bandes de deux", quatre({0, 0, 3, 3}, {0, 0, 3, 3}), 2.0 / 3, 0.0001419974}),
    [](const testing::TestParamInfo<cas_spdep>& i) { return nom_de_cas(i.param.nom); });

void egaux(const test_spatial& a, const test_spatial& b, const char* quoi) {
    for (auto membre : {&test_spatial::valeur, &test_spatial::esperance, &test_spatial::variance, &test_spatial::z,
                        &test_spatial::p}) {
        ASSERT_EQ((a.*membre).has_value(), (b.*membre).has_value()) << quoi;
        if ((a.*membre).has_value()) {
            EXPECT_NEAR(*(a.*membre), *(b.*membre), 1e-10 * (1 + std::fabs(*(a.*membre)))) << quoi;
        }
    }
}

// A whole grid goes by shifts of the table; the same figures come from
// the neighbour lists that tables with negative counts go through; and
// spdep's for this table.
TEST(RapportSpatial, GrilleEntiereCommeParLesListes) {
    const lignes t = {{2, 0, 5, 1, 1, 0, 4}, {3, 3, 0, 0, 2, 1, 0}, {0, 6, 2, 1, 0, 0, 1},
                      {1, 4, 4, 0, 0, 2, 2}, {0, 2, 3, 1, 5, 0, 0}, {2, 0, 1, 1, 0, 3, 1}};
    // With the permutations, which draw alike on both ways.
    const resultats_spatiaux raccourci = calcule(t, edition::grille, 99);
    const resultats_spatiaux listes = calcule(t, edition::grille, 99, true);
    for (int k = 0; k < 2; ++k) {
        const auto& a = raccourci.autocorrelations[static_cast<std::size_t>(k)];
        const auto& b = listes.autocorrelations[static_cast<std::size_t>(k)];
        EXPECT_EQ(a.liens, b.liens);
        EXPECT_EQ(a.cellules, b.cellules);
        egaux(a.moran, b.moran, "moran");
        egaux(a.geary, b.geary, "geary");
        ASSERT_TRUE(a.moran.p_permutations && a.geary.p_permutations);
        EXPECT_EQ(*a.moran.p_permutations, *b.moran.p_permutations);
        EXPECT_EQ(*a.geary.p_permutations, *b.geary.p_permutations);
    }
    for (int k = 0; k < ordres_correlogramme; ++k) {
        EXPECT_EQ(raccourci.correlogramme[static_cast<std::size_t>(k)].liens,
                  listes.correlogramme[static_cast<std::size_t>(k)].liens);
        egaux(raccourci.correlogramme[static_cast<std::size_t>(k)].moran,
              listes.correlogramme[static_cast<std::size_t>(k)].moran, "correlogramme");
    }
    EXPECT_NEAR(*raccourci.autocorrelations[0].moran.valeur, -0.06346527441, 1e-10);
    EXPECT_NEAR(*raccourci.autocorrelations[0].geary.p, 0.4773445717, 1e-9);
    EXPECT_NEAR(*raccourci.autocorrelations[1].moran.p, 0.7183845896, 1e-9);
    EXPECT_NEAR(*raccourci.autocorrelations[1].geary.valeur, 1.04253751, 1e-8);
    EXPECT_EQ(raccourci.autocorrelations[0].liens, 6 * 6 + 5 * 7);
    EXPECT_EQ(raccourci.autocorrelations[1].liens, 6 * 6 + 5 * 7 + 2 * 5 * 6);
}

// Random tables checked against spdep while the report was written: a
// grid with negative counts, and both circle layouts.
struct cas_liste {
    const char* nom;
    lignes table;
    edition ed;
    int cellules;
    double moran, geary, p_moran, p_geary;
};

void PrintTo(const cas_liste& c, std::ostream* o) { *o << c.nom; }

class RapportSpatialSpdep : public testing::TestWithParam<cas_liste> {};

TEST_P(RapportSpatialSpdep, PremiereVoisinage) {
    const cas_liste& c = GetParam();
    calcule(c.table, c.ed);
    const autocorrelation& a = s.autocorrelations[0];
    EXPECT_EQ(a.cellules, c.cellules);
    ASSERT_TRUE(a.moran.p && a.geary.p);
    EXPECT_NEAR(*a.moran.valeur, c.moran, 1e-9);
    EXPECT_NEAR(*a.geary.valeur, c.geary, 1e-9);
    EXPECT_NEAR(*a.moran.p, c.p_moran, 1e-6 * c.p_moran);
    EXPECT_NEAR(*a.geary.p, c.p_geary, 1e-6 * c.p_geary);
}

INSTANTIATE_TEST_SUITE_P(
    Spdep, RapportSpatialSpdep,
    testing::Values(
        // 4 × 4, one negative count: 15 cells.
        cas_liste{"negatif", {{0, 2, 1, 3}, {1, -1, 4, 2}, {0, 0, 1, 2}, {2, 1, 0, 0}}, edition::grille, 15,
                  0.1345541401, 0.8025477707, 0.2999116006, 0.3313277941},
        // 5 × 5 circles: rows 1, 3, 5 against rows 2, 4 shifted.
        cas_liste{"cercles",
                  {{0, 1, 3, 0, 2}, {1, 0, 0, 4, 1}, {2, 2, 0, 1, 0}, {0, 3, 1, 1, 2}, {5, 0, 0, 1, 0}},
                  edition::cercles, 25, -0.2616459627, 1.108695652, 0.05686414023, 0.4785084942}),
    [](const testing::TestParamInfo<cas_liste>& i) { return nom_de_cas(i.param.nom); });

// Figures that cannot be computed are empty, with the reason in the counts.
TEST(RapportSpatial, NonCalculables) {
    const auto vide = [](const test_spatial& t) { return !t.valeur && !t.p && !t.z && !t.variance; };
    // A constant table: Σz² = 0.
    calcule(quatre({2, 2, 2, 2}, {2, 2, 2, 2}));
    EXPECT_TRUE(vide(s.autocorrelations[0].moran) && vide(s.autocorrelations[0].geary));
    EXPECT_TRUE(vide(s.correlogramme[1].moran));
    // Three cells: the variance divides by n − 3.
    calcule({{0, 1, 5}});
    EXPECT_EQ(s.autocorrelations[0].cellules, 3);
    EXPECT_TRUE(vide(s.autocorrelations[0].moran));
    // Cells that touch only by their corners: no rook link, every cell
    // dropped; the queen links them.
    calcule({{1, -1, 4}, {-1, 0, -1}, {3, -1, 7}});
    EXPECT_EQ(s.autocorrelations[0].isolees, 5);
    EXPECT_EQ(s.autocorrelations[0].cellules, 0);
    EXPECT_EQ(s.autocorrelations[0].liens, 0);
    EXPECT_TRUE(vide(s.autocorrelations[0].moran) && vide(s.autocorrelations[0].geary));
    EXPECT_EQ(s.autocorrelations[1].isolees, 0);
    EXPECT_EQ(s.autocorrelations[1].liens, 4);
    EXPECT_TRUE(s.autocorrelations[1].moran.valeur);
    // One cell cut off by negatives is dropped, the rest computed.
    calcule({{1, 0, 2, 4}, {0, 3, 1, -1}, {2, 1, -1, 6}, {5, 0, 2, -1}});
    EXPECT_EQ(s.autocorrelations[0].isolees, 1);
    EXPECT_EQ(s.autocorrelations[0].cellules, 12);
    EXPECT_TRUE(s.autocorrelations[0].moran.p);
    // 2 × 2 by the queen's rule, each cell a neighbour of the three
    // others: I and c are the same under every permutation, their
    // variance 0 exactly and there is no test.
    calcule({{0, 3}, {1, 7}});
    const autocorrelation& reine = s.autocorrelations[1];
    ASSERT_EQ(reine.liens, 6);
    for (const test_spatial* t : {&reine.moran, &reine.geary}) {
        EXPECT_TRUE(t->valeur);
        ASSERT_TRUE(t->variance);
        EXPECT_EQ(*t->variance, 0.0);
        EXPECT_FALSE(t->z || t->p);
    }
}

// Each order of the correlogram pairs the cells k rook steps apart.
TEST(RapportSpatial, CorrelogrammeParOrdre) {
    calcule(quatre({0, 0, 3, 3}, {0, 0, 3, 3}));
    // 4 × 4: pairs at Manhattan distance 1 to 4, by shifts and by the lists.
    const int64_t attendus[] = {24, 34, 32, 20};
    for (bool sans_raccourci : {false, true}) {
        calcule(quatre({0, 0, 3, 3}, {0, 0, 3, 3}), edition::grille, 0, sans_raccourci);
        for (int k = 0; k < ordres_correlogramme; ++k)
            EXPECT_EQ(s.correlogramme[static_cast<std::size_t>(k)].liens, attendus[k]);
        EXPECT_EQ(s.sorte_correlogramme, voisinage::tour);
    }
    // A hole makes the way round longer: in a 1 × 5 row with the middle
    // cell negative, no path joins the two halves.
    calcule({{1, 2, -1, 3, 4}});
    EXPECT_EQ(s.correlogramme[0].liens, 2);
    EXPECT_EQ(s.correlogramme[1].liens, 0);
}

// Greig-Smith's blocked quadrats, by hand: the row 1 3 0 4 2 2 5.
TEST(RapportSpatial, VarianceDesBlocs) {
    calcule({{1, 3, 0, 4, 2, 2, 5}});
    ASSERT_EQ(s.tailles_lignes, 2);
    EXPECT_EQ(s.blocs_lignes[0].taille, 1);
    EXPECT_EQ(s.blocs_lignes[0].paires, 3);  // (1,3) (0,4) (2,2)
    EXPECT_EQ(s.blocs_lignes[0].laissees, 1);
    EXPECT_NEAR(*s.blocs_lignes[0].variance, (4 + 16 + 0) / 6.0, 1e-12);
    EXPECT_EQ(s.blocs_lignes[1].paires, 1);  // (1+3, 0+4)
    EXPECT_EQ(s.blocs_lignes[1].laissees, 3);
    EXPECT_NEAR(*s.blocs_lignes[1].variance, 0, 1e-12);
    EXPECT_EQ(s.tailles_colonnes, 0);  // columns of one cell
    // A pair with a negative count is left out with its cells.
    calcule({{1, -1, 2, 2}, {3, 1, 0, 4}});
    EXPECT_EQ(s.blocs_lignes[0].paires, 3);
    EXPECT_EQ(s.blocs_lignes[0].laissees, 2);
    EXPECT_NEAR(*s.blocs_lignes[0].variance, (0 + 4 + 16) / 6.0, 1e-12);
    EXPECT_EQ(s.blocs_lignes[1].paires, 1);  // (3+1, 0+4) only
    EXPECT_EQ(s.blocs_lignes[1].laissees, 4);
    EXPECT_NEAR(*s.blocs_lignes[1].variance, 0, 1e-12);
    ASSERT_EQ(s.tailles_colonnes, 1);
    EXPECT_EQ(s.blocs_colonnes[0].paires, 3);  // (1,3) (2,0) (2,4); (−1,1) out
    EXPECT_NEAR(*s.blocs_colonnes[0].variance, (4 + 4 + 4) / 6.0, 1e-12);
    // Circles have no blocks.
    calcule({{0, 1, 3, 0, 2}, {1, 0, 0, 4, 1}}, edition::cercles);
    EXPECT_EQ(s.tailles_lignes + s.tailles_colonnes, 0);
}

// ---------------------------------------------------------------- permutations

struct cas_permutation {
    const char* nom;
    double observe, esperance;
    std::vector<double> permutes;
    double p;
};

void PrintTo(const cas_permutation& c, std::ostream* o) { *o << c.nom; }

class RapportPermutations : public testing::TestWithParam<cas_permutation> {};

TEST_P(RapportPermutations, DefinitionDuP) {
    const cas_permutation& c = GetParam();
    EXPECT_DOUBLE_EQ(p_permutations(c.observe, c.esperance, c.permutes.data(), static_cast<int>(c.permutes.size())), c.p);
}

INSTANTIATE_TEST_SUITE_P(
    Table, RapportPermutations,
    testing::Values(
        // Nothing as far: (1 + 0)/(N + 1).
        cas_permutation{"rien_d_aussi_loin", 0.5, 0, {0.1, -0.2, 0.3, 0.0}, 1.0 / 5},
        // Far on either side counts: |−0.6| and |0.5|.
        cas_permutation{"des_deux_cotes", 0.5, 0, {-0.6, 0.1, 0.5, 0.2}, 3.0 / 5},
        // Deviations from the expectation, not from 0.
        cas_permutation{"ecart_a_l_esperance", 0.2, -0.1, {-0.4, 0.0, 0.21}, 3.0 / 4},
        // Ties within 1e-9 of the deviation count; a hair further short does not.
        cas_permutation{"egalites", 0.3, 0, {0.3 - 1e-12, -0.3 + 1e-12, 0.3 - 1e-6}, 3.0 / 4},
        // No deviation: every permutation is as far.
        cas_permutation{"sans_ecart", 1, 1, {1, 0.5, 2}, 1.0}),
    [](const testing::TestParamInfo<cas_permutation>& i) { return nom_de_cas(i.param.nom); });

TEST(RapportPermutations, GenerateurDeReference) {
    // splitmix64 from 0, and xoshiro256** from the state 1 2 3 4, as their
    // authors' code gives them.
    uint64_t x = 0;
    EXPECT_EQ(splitmix64(x), 0xE220A8397B1DCDAFull);
    EXPECT_EQ(splitmix64(x), 0x6E789E6AA1B965F4ull);
    generateur g{{1, 2, 3, 4}};
    for (uint64_t attendu : {0x2D00ull, 0x0ull, 0x5A007080ull, 0x10E0000000009D80ull}) EXPECT_EQ(suivant(g), attendu);
}

TEST(RapportPermutations, TirageEtMelange) {
    generateur g;
    amorce(g, 7);
    // Bounded draws stay in range and reach every value, near evenly.
    int vus[6] = {};
    for (int i = 0; i < 60000; ++i) {
        const uint64_t t = tirage_borne(g, 6);
        ASSERT_LT(t, 6u);
        ++vus[t];
    }
    for (int v : vus) EXPECT_NEAR(v, 10000, 500);
    EXPECT_EQ(tirage_borne(g, 1), 0u);
    // A shuffle is a permutation, the same for the same seed.
    std::vector<int32_t> a(50), b(50);
    std::iota(a.begin(), a.end(), 0);
    b = a;
    generateur g1, g2;
    amorce(g1, 42);
    amorce(g2, 42);
    melange(g1, a.data(), 50);
    melange(g2, b.data(), 50);
    EXPECT_EQ(a, b);
    std::vector<int32_t> tries = a;
    std::sort(tries.begin(), tries.end());
    for (int i = 0; i < 50; ++i) EXPECT_EQ(tries[static_cast<std::size_t>(i)], i);
    EXPECT_NE(a, tries);
    // Every order of three equally often: no bias in the shuffle's draws.
    int ordres[3][3][3] = {};
    for (int i = 0; i < 60000; ++i) {
        int32_t t[3] = {0, 1, 2};
        melange(g, t, 3);
        ++ordres[t[0]][t[1]][t[2]];
    }
    for (const auto& o : {std::array<int, 3>{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}})
        EXPECT_NEAR(ordres[o[0]][o[1]][o[2]], 10000, 500);
    // Each file its own seed, whatever the run's.
    EXPECT_NE(graine_fichier(1, 1), graine_fichier(1, 2));
    EXPECT_NE(graine_fichier(1, 1), graine_fichier(2, 1));
    EXPECT_EQ(graine_fichier(5, 3), graine_fichier(5, 3));
}

// The permutation p of a strong pattern is the smallest there is; of no
// pattern, large; the same seed gives the same p.
TEST(RapportPermutations, SurDesTables) {
    calcule(quatre({0, 3, 0, 3}, {3, 0, 3, 0}), edition::grille, 199);
    EXPECT_DOUBLE_EQ(*s.autocorrelations[0].moran.p_permutations, 1.0 / 200);
    EXPECT_DOUBLE_EQ(*s.autocorrelations[0].geary.p_permutations, 1.0 / 200);
    EXPECT_TRUE(s.autocorrelations[1].moran.p_permutations);
    calcule(quatre({0, 3, 0, 3}, {0, 3, 0, 3}), edition::grille, 199);
    EXPECT_GT(*s.autocorrelations[0].moran.p_permutations, 0.5);
    const double p = *s.autocorrelations[0].moran.p_permutations;
    calcule(quatre({0, 3, 0, 3}, {0, 3, 0, 3}), edition::grille, 199, true);
    EXPECT_DOUBLE_EQ(*s.autocorrelations[0].moran.p_permutations, p);
    calcule(quatre({0, 3, 0, 3}, {0, 3, 0, 3}), edition::grille, 199, false, 2);
    EXPECT_TRUE(s.autocorrelations[0].moran.p_permutations);
    // No permutation asked, no p.
    calcule(quatre({0, 3, 0, 3}, {0, 3, 0, 3}));
    EXPECT_FALSE(s.autocorrelations[0].moran.p_permutations);
}

// Rook and queen keep the same cells unless a cell has only diagonal
// neighbours: then one shuffle per permutation serves both. In one row
// the queen has no diagonal, so its figures are the rook's and, drawn
// from the same shuffles, so are its p, whichever way the table goes.
TEST(RapportPermutations, UnMelangePourTourEtReine) {
    struct cas {
        const char* nom;
        lignes table;
        bool sans_raccourci;
        bool memes_cellules;
    };
    const cas liste[] = {
        {"une rangee", {{1, 4, 0, 2, 5, 3, 0, 1, 6, 2}}, false, true},
        {"une rangee par les listes", {{1, 4, 0, 2, 5, 3, 0, 1, 6, 2}}, true, true},
        {"une rangee avec un negatif", {{1, 4, 0, 2, -1, 3, 0, 1, 6, 2}}, false, true},
        // (0, 0) has only (1, 1) once the negatives are out.
        {"voisin en diagonale seulement", {{5, -1, 2, 0, 3}, {-1, 2, 0, 4, 1}, {3, 0, 1, 2, 6}}, false, false},
    };
    for (const cas& c : liste) {
        SCOPED_TRACE(c.nom);
        const resultats_spatiaux un = calcule(c.table, edition::grille, 199, c.sans_raccourci, 7);
        const autocorrelation &tour = un.autocorrelations[0], &reine = un.autocorrelations[1];
        ASSERT_TRUE(tour.moran.p_permutations && reine.moran.p_permutations);
        EXPECT_EQ(tour.cellules == reine.cellules, c.memes_cellules);
        if (c.table.size() == 1) {
            EXPECT_EQ(*tour.moran.p_permutations, *reine.moran.p_permutations);
            EXPECT_EQ(*tour.geary.p_permutations, *reine.geary.p_permutations);
        }
        // The same seed, the same p.
        const resultats_spatiaux deux = calcule(c.table, edition::grille, 199, c.sans_raccourci, 7);
        EXPECT_EQ(*deux.autocorrelations[1].moran.p_permutations, *reine.moran.p_permutations);
        EXPECT_EQ(*deux.autocorrelations[1].geary.p_permutations, *reine.geary.p_permutations);
    }
}

}  // namespace
