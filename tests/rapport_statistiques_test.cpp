// Dispersion statistics on small tables worked out by hand: the expected
// values are the fractions of the hand computation.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <vector>

#include "nom_de_cas.h"
#include "rapport/releve.h"
#include "rapport/statistiques.h"

namespace {

constexpr double precision = 1e-9;

statistiques s;

// effectifs[v] circles hold v objects.
const statistiques& calcule(std::initializer_list<int32_t> effectifs) {
    static std::vector<int32_t> f;
    f.assign(effectifs);
    calcule_statistiques(f.data(), static_cast<int>(f.size()) - 1, s);
    return s;
}

// The 3 x 2 table 0 2 2 / 5 0 2: n = 6, N = 11, Σx² = 37.
TEST(RapportStatistiques, PetitTableau) {
    calcule({2, 0, 3, 0, 0, 1});
    EXPECT_EQ(s.n, 6);
    EXPECT_EQ(s.total, 11);
    EXPECT_EQ(s.somme_carres, 37);
    EXPECT_NEAR(*s.moyenne, 11.0 / 6, precision);
    EXPECT_NEAR(*s.variance, 101.0 / 30, precision);  // (37 − 121/6) / 5
    EXPECT_NEAR(*s.indice_dispersion, 101.0 / 55, precision);
    EXPECT_NEAR(*s.khi2_dispersion, 101.0 / 11, precision);  // 5 × 101/55
    EXPECT_EQ(s.ddl, 5);
    EXPECT_NEAR(*s.taille_agregats, 46.0 / 55, precision);
    EXPECT_NEAR(*s.green, 23.0 / 275, precision);          // (46/55) / 10
    EXPECT_NEAR(*s.encombrement, 881.0 / 330, precision);  // 11/6 + 46/55
    EXPECT_NEAR(*s.agregation, 881.0 / 605, precision);    // (881/330) / (11/6)
    EXPECT_NEAR(*s.morisita, 78.0 / 55, precision);        // 6 × 26 / 110
    EXPECT_NEAR(*s.khi2_morisita, 101.0 / 11, precision);  // (78/55) × 10 + 6 − 11
    EXPECT_NEAR(*s.k_binomiale, 605.0 / 276, precision);   // (121/36) / (46/30)
    // Chi-square table, 5 degrees: 0.8312 and 12.833.
    EXPECT_NEAR(*s.khi2_bas, 0.831212, 1e-6);
    EXPECT_NEAR(*s.khi2_haut, 12.832502, 1e-6);
    EXPECT_NEAR(*s.morisita_agrege, (12.832502 - 6 + 11) / 10, 1e-6);
    EXPECT_NEAR(*s.morisita_uniforme, (0.831212 - 6 + 11) / 10, 1e-6);
    // 1 ≤ Id < Mc: 0.5 (Id − 1) / (Mc − 1).
    EXPECT_NEAR(*s.morisita_standardise, 0.5 * (23.0 / 55) / (1.7832502 - 1), 1e-6);
    EXPECT_EQ(s.conclusion, verdict::aleatoire);
    // Expected numbers: n·P(X = v), and the tail on the last count.
    double somme = 0;
    for (int v = 0; v <= 5; ++v) somme += s.attendus[static_cast<std::size_t>(v)];
    EXPECT_NEAR(somme, 6, precision);
    EXPECT_NEAR(s.attendus[0], 6 * std::exp(-11.0 / 6), precision);
    // Six circles cannot make three classes of 5 expected.
    EXPECT_FALSE(s.khi2_poisson);
    EXPECT_EQ(s.alertes, alerte_poisson_classes);
}

// All counts alike: no variance at all, as regular as can be.
TEST(RapportStatistiques, ComptesEgaux) {
    calcule({0, 0, 0, 4});
    EXPECT_NEAR(*s.moyenne, 3, precision);
    EXPECT_NEAR(*s.variance, 0, precision);
    EXPECT_NEAR(*s.indice_dispersion, 0, precision);
    EXPECT_NEAR(*s.khi2_dispersion, 0, precision);
    EXPECT_NEAR(*s.p_reguliere, 0, precision);
    EXPECT_NEAR(*s.p_agregee, 1, precision);
    EXPECT_NEAR(*s.green, -1.0 / 11, precision);
    EXPECT_NEAR(*s.encombrement, 2, precision);
    EXPECT_NEAR(*s.agregation, 2.0 / 3, precision);
    EXPECT_NEAR(*s.morisita, 8.0 / 11, precision);  // 4 × 24 / 132
    EXPECT_NEAR(*s.k_binomiale, -3, precision);     // 9 / (0 − 3)
    EXPECT_EQ(s.conclusion, verdict::reguliere);
}

// Each undefined case: which statistics are left out, and the warning.
struct cas_indefini {
    const char* nom;
    std::vector<int32_t> effectifs;
    unsigned alertes;
    bool moyenne, variance, dispersion, green, morisita, k;
};

void PrintTo(const cas_indefini& c, std::ostream* o) { *o << c.nom; }

class RapportIndefinis : public testing::TestWithParam<cas_indefini> {};

TEST_P(RapportIndefinis, StatistiquesLaisseesVides) {
    const cas_indefini& c = GetParam();
    calcule_statistiques(c.effectifs.data(), static_cast<int>(c.effectifs.size()) - 1, s);
    EXPECT_EQ(s.alertes, c.alertes);
    EXPECT_EQ(s.moyenne.has_value(), c.moyenne);
    EXPECT_EQ(s.variance.has_value(), c.variance);
    EXPECT_EQ(s.indice_dispersion.has_value(), c.dispersion);
    EXPECT_EQ(s.khi2_dispersion.has_value(), c.dispersion);
    EXPECT_EQ(s.p_agregee.has_value(), c.dispersion);
    EXPECT_EQ(s.taille_agregats.has_value(), c.dispersion);
    EXPECT_EQ(s.encombrement.has_value(), c.dispersion);
    EXPECT_EQ(s.agregation.has_value(), c.dispersion);
    EXPECT_EQ(s.green.has_value(), c.green);
    EXPECT_EQ(s.morisita.has_value(), c.morisita);
    EXPECT_EQ(s.k_binomiale.has_value(), c.k);
    if (!c.dispersion) {
        EXPECT_EQ(s.conclusion, verdict::indetermine);
    }
    // Nothing that is given is a NaN or an infinity.
    for (const auto* v : {&s.moyenne, &s.variance, &s.indice_dispersion, &s.green, &s.encombrement, &s.agregation,
                          &s.morisita, &s.khi2_morisita, &s.morisita_standardise, &s.k_binomiale, &s.khi2_poisson})
        if (v->has_value()) {
            EXPECT_TRUE(std::isfinite(**v));
        }
}

INSTANTIATE_TEST_SUITE_P(
    Tableaux, RapportIndefinis,
    testing::Values(
        // No cell at all (or only negative ones).
        cas_indefini{"aucun_cercle", {0}, alerte_aucun_cercle, false, false, false, false, false, false},
        // Five empty circles: m = 0, and s² = m = 0.
        cas_indefini{"moyenne_nulle",
                     {5},
                     alerte_moyenne_nulle | alerte_moins_de_deux_objets | alerte_variance_egale_moyenne,
                     true, true, false, false, false, false},
        // One circle of 4: a mean, no variance; Id = 1 × 12 / 12.
        cas_indefini{"un_cercle", {0, 0, 0, 0, 1}, alerte_un_cercle | alerte_poisson_classes, true, false, false,
                     false, true, false},
        // One object in four circles: N − 1 = 0, and s² = 3/12 = m.
        cas_indefini{"un_objet",
                     {3, 1},
                     alerte_moins_de_deux_objets | alerte_variance_egale_moyenne | alerte_poisson_classes, true,
                     true, true, false, false, false},
        // 0, 1, 2: s² = 1 = m; Green (1 − 1)/2 = 0 is given.
        cas_indefini{"variance_egale_moyenne", {1, 1, 1}, alerte_variance_egale_moyenne | alerte_poisson_classes,
                     true, true, true, true, true, false}),
    [](const testing::TestParamInfo<cas_indefini>& i) { return i.param.nom; });

TEST(RapportStatistiques, VarianceEgaleMoyenneDonneMorisitaNeutre) {
    calcule({1, 1, 1});
    EXPECT_NEAR(*s.indice_dispersion, 1, precision);
    EXPECT_NEAR(*s.green, 0, precision);
    EXPECT_NEAR(*s.morisita, 1, precision);  // 3 × 2 / 6
    EXPECT_NEAR(*s.morisita_standardise, 0, precision);
}

// p-values where the chi-square has a closed form: 1 degree
// P(χ² ≥ x) = erfc(√(x/2)), 2 degrees e^(−x/2), 4 degrees e^(−x/2)(1 + x/2).
struct cas_p {
    const char* nom;
    std::vector<int32_t> effectifs;
    double khi2, p_agregee;
    verdict attendu;
};

void PrintTo(const cas_p& c, std::ostream* o) { *o << c.nom; }

class RapportValeursP : public testing::TestWithParam<cas_p> {};

TEST_P(RapportValeursP, QueueDuKhi2) {
    const cas_p& c = GetParam();
    calcule_statistiques(c.effectifs.data(), static_cast<int>(c.effectifs.size()) - 1, s);
    EXPECT_NEAR(*s.khi2_dispersion, c.khi2, precision);
    EXPECT_NEAR(*s.p_agregee, c.p_agregee, 1e-9);
    EXPECT_NEAR(*s.p_reguliere, 1 - c.p_agregee, 1e-9);
    EXPECT_EQ(s.conclusion, c.attendu);
}

INSTANTIATE_TEST_SUITE_P(
    Tableaux, RapportValeursP,
    testing::Values(
        // 0 and 2: m = 1, s² = 2, χ² = 2 on 1 degree.
        cas_p{"un_degre", {1, 0, 1}, 2, std::erfc(1.0), verdict::aleatoire},
        // 0, 0, 3: m = 1, s² = 3, χ² = 6 on 2 degrees; p ≈ 0.0498 is above 2.5 %.
        cas_p{"deux_degres", {2, 0, 0, 1}, 6, std::exp(-3.0), verdict::aleatoire},
        // 0, 0, 0, 0, 5: m = 1, s² = 5, χ² = 20 on 4 degrees.
        cas_p{"quatre_degres", {4, 0, 0, 0, 0, 1}, 20, 11 * std::exp(-10.0), verdict::agregee}),
    [](const testing::TestParamInfo<cas_p>& i) { return i.param.nom; });

// The 2.5 % and 97.5 % points against the chi-square table.
TEST(RapportStatistiques, LimitesDuKhi2) {
    struct {
        int ddl;
        double bas, haut;
    } const table[] = {{1, 0.000982, 5.024}, {10, 3.247, 20.483}, {24, 12.401, 39.364}, {99, 73.361, 128.422}};
    for (const auto& t : table) {
        std::vector<int32_t> f{0, t.ddl + 1};  // n = ddl + 1 circles of 1
        calcule_statistiques(f.data(), 1, s);
        EXPECT_NEAR(*s.khi2_bas, t.bas, 5e-4) << t.ddl;
        EXPECT_NEAR(*s.khi2_haut, t.haut, 5e-4) << t.ddl;
    }
}

// The four branches of the standardized Morisita index.
TEST(RapportStatistiques, MorisitaStandardiseQuatreBranches) {
    // Id ≥ Mc > 1: 0, 0, 0, 0, 0, 0, 0, 0, 0, 10 (n = 10, N = 10, Id = 10).
    calcule({9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1});
    ASSERT_GE(*s.morisita, *s.morisita_agrege);
    EXPECT_NEAR(*s.morisita, 10, precision);
    EXPECT_NEAR(*s.morisita_standardise, 0.5 + 0.5 * (10 - *s.morisita_agrege) / (10 - *s.morisita_agrege),
                precision);
    EXPECT_NEAR(*s.morisita_standardise, 1, precision);
    // Mc > Id ≥ 1: the 3 x 2 table.
    calcule({2, 0, 3, 0, 0, 1});
    EXPECT_GT(*s.morisita_standardise, 0);
    EXPECT_LT(*s.morisita_standardise, 0.5);
    // 1 > Id > Mu: 20 circles, four of 2, twelve of 5, four of 8 (N = 100,
    // Σx² = 572, Id = 20 × 472 / 9900; Mu = (8.9065 − 20 + 100) / 99).
    calcule({0, 0, 4, 0, 0, 12, 0, 0, 4});
    EXPECT_NEAR(*s.morisita, 9440.0 / 9900, precision);
    ASSERT_GT(*s.morisita, *s.morisita_uniforme);
    EXPECT_NEAR(*s.morisita_standardise, -0.5 * (*s.morisita - 1) / (*s.morisita_uniforme - 1), precision);
    EXPECT_LT(*s.morisita_standardise, 0);
    EXPECT_GT(*s.morisita_standardise, -0.5);
    // 1 > Mu > Id: 30 circles of 2 (Id = 30 × 60 / 3540).
    calcule({0, 0, 30});
    ASSERT_LT(*s.morisita, *s.morisita_uniforme);
    EXPECT_NEAR(*s.morisita_standardise,
                -0.5 + 0.5 * (*s.morisita - *s.morisita_uniforme) / *s.morisita_uniforme, precision);
    EXPECT_LT(*s.morisita_standardise, -0.5);
}

// Poisson fit with m = 1 over 20 circles: 8, 7, 3, 1, 1. Expected
// 20e⁻¹, 20e⁻¹, 10e⁻¹, (10/3)e⁻¹ and the tail; 2, 3 and 4+ pool into
// one class of 5.28.
TEST(RapportStatistiques, PoissonRegroupeLaQueue) {
    calcule({8, 7, 3, 1, 1});
    ASSERT_NEAR(*s.moyenne, 1, precision);
    const double e = std::exp(-1.0);
    EXPECT_NEAR(s.attendus[0], 20 * e, precision);
    EXPECT_NEAR(s.attendus[3], 20 * e / 6, precision);
    EXPECT_NEAR(s.attendus[4], 20 * (1 - e * (1 + 1 + 0.5 + 1.0 / 6)), precision);
    ASSERT_EQ(s.classes, 3);
    EXPECT_EQ(s.classes_poisson[2].debut, 2);
    EXPECT_EQ(s.classes_poisson[2].fin, -1);
    EXPECT_EQ(s.classes_poisson[2].observe, 5);
    EXPECT_NEAR(s.classes_poisson[2].attendu, 20 * (1 - 2 * e), precision);
    const double khi2 = (8 - 20 * e) * (8 - 20 * e) / (20 * e) + (7 - 20 * e) * (7 - 20 * e) / (20 * e) +
                        (5 - 20 * (1 - 2 * e)) * (5 - 20 * (1 - 2 * e)) / (20 * (1 - 2 * e));
    EXPECT_NEAR(*s.khi2_poisson, khi2, precision);
    EXPECT_EQ(s.ddl_poisson, 1);
    EXPECT_NEAR(*s.p_poisson, std::erfc(std::sqrt(khi2 / 2)), 1e-9);
    EXPECT_EQ(s.alertes, 0u);
}

// m = 0.5 over 30 circles (18, 9, 3): 18.2 and 9.1 expected, then a tail
// of 2.7 that joins the class before it: two classes, no test.
TEST(RapportStatistiques, PoissonResteJointLaDerniereClasse) {
    calcule({18, 9, 3});
    ASSERT_EQ(s.classes, 2);
    EXPECT_EQ(s.classes_poisson[1].debut, 1);
    EXPECT_EQ(s.classes_poisson[1].fin, -1);
    EXPECT_EQ(s.classes_poisson[1].observe, 12);
    EXPECT_NEAR(s.classes_poisson[1].attendu, 30 * (1 - std::exp(-0.5)), precision);
    EXPECT_FALSE(s.khi2_poisson);
    EXPECT_FALSE(s.p_poisson);
    EXPECT_EQ(s.alertes, alerte_poisson_classes);
}

// Large counts: the expectation does not underflow to nothing.
TEST(RapportStatistiques, PoissonGrandeMoyenne) {
    std::vector<int32_t> f(2001, 0);
    f[1990] = 50;
    f[2000] = 50;
    calcule_statistiques(f.data(), 2000, s);
    double somme = 0;
    for (int v = 0; v <= 2000; ++v) somme += s.attendus[static_cast<std::size_t>(v)];
    EXPECT_NEAR(somme, 100, 1e-6);
    EXPECT_GT(s.attendus[1995], 0.5);
    ASSERT_TRUE(s.khi2_poisson);
    EXPECT_TRUE(std::isfinite(*s.khi2_poisson));
}

// The largest counts a file can hold: no exception, nothing infinite, and
// the expected numbers still add up to n.
TEST(RapportStatistiques, ComptesExtremes) {
    std::vector<int32_t> f(32768, 0);
    f[32767] = 20000;  // every cell of a full table at 32767
    ASSERT_NO_THROW(calcule_statistiques(f.data(), 32767, s));
    EXPECT_NEAR(*s.moyenne, 32767, precision);
    EXPECT_NEAR(*s.variance, 0, precision);
    EXPECT_EQ(s.conclusion, verdict::reguliere);
    double somme = 0;
    for (double e : s.attendus) somme += e;
    EXPECT_NEAR(somme, 20000, 1e-6);
    f.assign(32768, 0);
    f[0] = 19999;  // and one cell at 32767 among zeros
    f[32767] = 1;
    ASSERT_NO_THROW(calcule_statistiques(f.data(), 32767, s));
    EXPECT_NEAR(*s.morisita, 20000, 1e-6);
    EXPECT_EQ(s.conclusion, verdict::agregee);
    ASSERT_TRUE(s.khi2_poisson);
    EXPECT_TRUE(std::isfinite(*s.khi2_poisson));
    for (const auto* v : {&s.indice_dispersion, &s.green, &s.k_binomiale, &s.morisita_standardise, &s.p_poisson})
        EXPECT_TRUE(v->has_value() && std::isfinite(**v));
}

// ---------------------------------------------------------------- negative binomial k

// Two surveys with figures from R (MASS's fitdistr; the root of the score
// and the interval by uniroot at 1e-14). MASS's search stops a little
// short of the root: its k within 1e-5 and 2e-4, its log-likelihood
// within 1e-6 (below the maximum but for rounding).
struct cas_mass {
    const char* fichier;
    double k_moments, k_mass, log_l_mass, k_racine, k_bas, k_haut, precision_mass;
};

void PrintTo(const cas_mass& c, std::ostream* o) { *o << nom_de_cas(c.fichier); }

class RapportKVraisemblance : public testing::TestWithParam<cas_mass> {};

TEST_P(RapportKVraisemblance, CommeMass) {
    const cas_mass& c = GetParam();
    static releve r;
    echec_lecture e{};
    ASSERT_TRUE(lit_releve((std::string(VORANDE_RELEVES_TESTS) + "/" + c.fichier).c_str(), r, e)) << e.message;
    calcule_statistiques(r.effectifs.data(), r.plus_grand, s);
    EXPECT_NEAR(*s.k_binomiale, c.k_moments, 1e-9 * c.k_moments);
    ASSERT_TRUE(s.k_vraisemblance);
    EXPECT_NEAR(*s.k_vraisemblance, c.k_racine, 1e-9 * c.k_racine);
    EXPECT_NEAR(*s.k_vraisemblance, c.k_mass, c.precision_mass * c.k_mass);
    EXPECT_NEAR(*s.log_vraisemblance, c.log_l_mass, 1e-6);
    EXPECT_GE(*s.log_vraisemblance, c.log_l_mass - 5e-7);  // its last printed digit
    EXPECT_NEAR(*s.k_bas, c.k_bas, 1e-8 * c.k_bas);
    EXPECT_NEAR(*s.k_haut, c.k_haut, 1e-8 * c.k_haut);
    EXPECT_FALSE(s.k_haut_infini);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, RapportKVraisemblance,
                         testing::Values(cas_mass{"NB_K05.TXT", 0.4614013897, 0.5184271084, -1114.267628, 0.51842576689,
                                                  0.438386487235, 0.612699506688, 1e-5},
                                         cas_mass{"CERC50NB.TXT", 0.8418791946, 0.7093215059, -36.50164736,
                                                  0.709436662455, 0.239628701711, 3.12987651138, 2e-4}),
                         [](const testing::TestParamInfo<cas_mass>& i) { return nom_de_cas(i.param.fichier); });

TEST(RapportKVraisemblance, BornesEtAbsences) {
    // Barely over-dispersed: a finite k, but the Poisson limit is within
    // the interval (R: k 11.3965007, lower end 1.97174365).
    calcule({39, 33, 19, 6, 3});
    ASSERT_TRUE(s.k_vraisemblance);
    EXPECT_NEAR(*s.k_vraisemblance, 11.3965007021, 1e-8);
    EXPECT_NEAR(*s.log_vraisemblance, -133.287138884, 1e-8);
    EXPECT_NEAR(*s.k_bas, 1.97174364706, 1e-8);
    EXPECT_FALSE(s.k_haut);
    EXPECT_TRUE(s.k_haut_infini);
    // Not over-dispersed: s² ≤ m, or Σ(x − m)²/n ≤ m though s² > m.
    for (std::vector<int32_t> f : {std::vector<int32_t>{0, 0, 0, 4}, {38, 35, 19, 6, 2}, {1, 1, 1}}) {
        calcule_statistiques(f.data(), static_cast<int>(f.size()) - 1, s);
        EXPECT_FALSE(s.k_vraisemblance || s.k_bas || s.k_haut || s.k_haut_infini || s.log_vraisemblance);
    }
    calcule({38, 35, 19, 6, 2});
    EXPECT_GT(*s.variance, 0.99 - 1e-12);
    EXPECT_FALSE(s.k_vraisemblance);
}

// 20,000 cells barely over-dispersed: k near 2.5e5, where the score's
// two terms agree to 11 digits. Root and lower end by mpmath at 50 digits.
TEST(RapportKVraisemblance, PresDeLaLimiteDePoisson) {
    calcule({21, 126, 454, 1025, 1808, 2573, 3077, 2917, 2552, 2032, 1457, 893, 524, 295, 128, 73, 25, 13, 6, 0, 0, 1});
    ASSERT_TRUE(s.k_vraisemblance);
    EXPECT_NEAR(*s.k_vraisemblance, 254744.708347501, 1e-8 * 254744.708347501);
    EXPECT_NEAR(*s.k_bas, 351.502273477865, 1e-8 * 351.502273477865);
    EXPECT_TRUE(s.k_haut_infini);
}

// The negative binomial of the ML k beside Poisson: its expected counts
// and its pooled fit on classes − 3 degrees. Figures by mpmath at 40
// digits (tests/releves, k from the root of the score).
TEST(RapportKVraisemblance, AjustementBinomialeNegative) {
    static releve r;
    echec_lecture e{};
    ASSERT_TRUE(lit_releve((std::string(VORANDE_RELEVES_TESTS) + "/NB_K05.TXT").c_str(), r, e)) << e.message;
    calcule_statistiques(r.effectifs.data(), r.plus_grand, s);
    const double attendus[] = {181.667077033074, 80.8201620653951, 52.6550701662333, 37.9319356256585,
                               28.6319096990759, 22.2036499882365, 17.5244838982543, 14.0038300123922};
    for (int v = 0; v < 8; ++v) EXPECT_NEAR(s.attendus_binomiale[static_cast<std::size_t>(v)], attendus[v], 1e-9);
    EXPECT_NEAR(s.attendus_binomiale[static_cast<std::size_t>(r.plus_grand)], 0.0437141380207318, 1e-11);
    ASSERT_EQ(s.classes_binomiale, 17);
    const classe_poisson& derniere = s.classes_binomiale_ajustees[16];
    EXPECT_EQ(derniere.debut, 20);
    EXPECT_EQ(derniere.fin, -1);
    EXPECT_EQ(derniere.observe, 6);
    EXPECT_NEAR(derniere.attendu, 7.3952242432985, 1e-9);
    EXPECT_EQ(s.ddl_binomiale, 14);
    EXPECT_NEAR(*s.khi2_binomiale, 15.746304901806305, 1e-9);
    EXPECT_NEAR(*s.p_binomiale, 0.32911146336468631, 1e-9);
    EXPECT_EQ(s.remarques, 0u);

    // 25 circles: three classes once pooled, no degree of freedom left.
    ASSERT_TRUE(lit_releve((std::string(VORANDE_RELEVES_TESTS) + "/CERC50NB.TXT").c_str(), r, e)) << e.message;
    calcule_statistiques(r.effectifs.data(), r.plus_grand, s);
    EXPECT_EQ(s.classes_binomiale, 3);
    EXPECT_NEAR(s.attendus_binomiale[0], 12.7665957086344, 1e-9);
    EXPECT_FALSE(s.khi2_binomiale || s.p_binomiale);
    EXPECT_EQ(s.remarques, unsigned{remarque_binomiale_classes});

    // Why k is not given: under-dispersed (a negative moment k), not
    // over-dispersed on the likelihood's terms, or k running off.
    calcule({0, 10, 0});
    EXPECT_EQ(s.remarques, unsigned{remarque_sous_dispersion | remarque_k_non_estime});
    calcule({38, 35, 19, 6, 2});
    EXPECT_EQ(s.remarques & (remarque_sous_dispersion | remarque_k_non_estime), unsigned{remarque_k_non_estime});
    EXPECT_FALSE(s.khi2_binomiale);
}

// 40 cells of 15,000 to 26,700 objects: the log-likelihood is near −4e5
// less Σ ln x! of some −7e6, and the interval's ends are where it falls
// by 1,92. Figures by mpmath at 50 digits.
TEST(RapportKVraisemblance, GrandsComptes) {
    std::vector<int32_t> f(15000 + 300 * 39 + 1, 0);
    for (int i = 0; i < 40; ++i) f[static_cast<std::size_t>(15000 + 300 * i)] = 1;
    calcule_statistiques(f.data(), static_cast<int>(f.size()) - 1, s);
    ASSERT_TRUE(s.k_vraisemblance && s.k_bas && s.k_haut);
    EXPECT_NEAR(*s.k_vraisemblance, 35.564534417910715604, 1e-10 * 35.56);
    EXPECT_NEAR(*s.log_vraisemblance, -382.79153361364592161, 1e-7);
    EXPECT_NEAR(*s.k_bas, 22.214611007382453519, 1e-10 * 22.21);
    EXPECT_NEAR(*s.k_haut, 53.469835636480778545, 1e-10 * 53.47);
}

// ---------------------------------------------------------------- verdict

struct cas_verdict {
    const char* nom;
    std::vector<int32_t> effectifs;
    verdict attendu;
};

void PrintTo(const cas_verdict& c, std::ostream* o) { *o << c.nom; }

class RapportVerdict : public testing::TestWithParam<cas_verdict> {};

TEST_P(RapportVerdict, DispersionPuisPoisson) {
    const cas_verdict& c = GetParam();
    calcule_statistiques(c.effectifs.data(), static_cast<int>(c.effectifs.size()) - 1, s);
    EXPECT_EQ(s.conclusion, c.attendu);
}

INSTANTIATE_TEST_SUITE_P(
    Tableaux, RapportVerdict,
    testing::Values(
        // s²/m = 1.0025, but the Poisson fit gives p = 2e-56.
        cas_verdict{"zeros_et_deux", {200, 0, 200}, verdict::non_poissonnienne},
        cas_verdict{"poisson", {37, 37, 18, 6, 2}, verdict::aleatoire},
        cas_verdict{"agregee", {60, 10, 5, 5, 5, 5, 10}, verdict::agregee},
        cas_verdict{"reguliere", {0, 10, 80, 10}, verdict::reguliere},
        // One object among many circles tells nothing.
        cas_verdict{"un_objet", {40, 1}, verdict::indetermine},
        // Too few circles for the Poisson fit: the dispersion test alone.
        cas_verdict{"sans_ajustement", {2, 0, 3, 0, 0, 1}, verdict::aleatoire}),
    [](const testing::TestParamInfo<cas_verdict>& i) { return i.param.nom; });

TEST(RapportStatistiques, KhiDeuxDeMorisita) {
    // Id(N − 1) + n − N is the dispersion's (n − 1)s²/m, to the last bit.
    for (std::vector<int32_t> f : {std::vector<int32_t>{2, 0, 3, 0, 0, 1}, {200, 0, 200}, {60, 10, 5, 5, 5, 5, 10}}) {
        calcule_statistiques(f.data(), static_cast<int>(f.size()) - 1, s);
        ASSERT_TRUE(s.khi2_morisita && s.khi2_dispersion);
        EXPECT_EQ(*s.khi2_morisita, *s.khi2_dispersion);
    }
    // One circle: no degree of freedom, no chi-square (it would be 0).
    calcule({0, 0, 0, 0, 1});
    EXPECT_TRUE(s.morisita);
    EXPECT_FALSE(s.khi2_morisita || s.p_morisita);
}

// ---------------------------------------------------------------- across surveys

TEST(RapportEnsemble, TaylorEtIwao) {
    // s² = 2 m^1.5 exactly: b = 1.5, a = 2, no scatter. Iwao on
    // s² = m + 0.5 m²: m* = 1.5 m.
    std::vector<mesure_releve> m;
    for (double x : {0.5, 1.0, 2.0, 4.0, 8.0}) m.push_back({true, x, 2 * std::pow(x, 1.5), true});
    // Files that cannot enter: unread, m = 0, no variance.
    m.push_back({false, 3, 3, true});
    m.push_back({true, 0, 0, true});
    m.push_back({true, 2, 0, false});
    ensemble_releves e;
    ajuste_releves(m.data(), static_cast<int>(m.size()), e);
    EXPECT_EQ(e.fichiers, 7);
    EXPECT_EQ(e.taylor.fichiers, 5);
    EXPECT_NEAR(*e.taylor.b, 1.5, 1e-12);
    EXPECT_NEAR(*e.taylor.a, 2, 1e-12);
    EXPECT_NEAR(*e.taylor.log10_a, std::log10(2.0), 1e-12);
    // No residual but rounding's: an interval of nothing, to the square root of it.
    EXPECT_NEAR(*e.taylor.b_bas, 1.5, 1e-6);
    EXPECT_NEAR(*e.taylor.b_haut, 1.5, 1e-6);
    EXPECT_NEAR(*e.taylor.r2, 1, 1e-12);
    EXPECT_FALSE(e.unites_melangees);
    // Cells and circles, or circles of two sizes, among the files fitted:
    // said, the fit kept; a file that does not enter does not count.
    for (const auto& [autre, melange] : {std::pair{25, true}, {50, true}, {0, false}}) {
        std::vector<mesure_releve> u = m;
        u[1].unite = autre;
        u[5].unite = 50;  // m = 0: not fitted
        ajuste_releves(u.data(), static_cast<int>(u.size()), e);
        EXPECT_EQ(e.unites_melangees, melange) << autre;
        EXPECT_NEAR(*e.taylor.b, 1.5, 1e-12);
    }
    ajuste_releves(m.data(), static_cast<int>(m.size()), e);

    // Scatter: log10 m = 0, 1, 2, log10 s² = 0, 1.5, 2 → b = 1, log10 a =
    // 1/6, residuals −1/6, 1/3, −1/6: se(b) = √((1/6)/1/2), t(0,975; 1) = 12.7062047.
    m = {{true, 1, 1, true}, {true, 10, std::pow(10, 1.5), true}, {true, 100, 100, true}};
    ajuste_releves(m.data(), 3, e);
    EXPECT_NEAR(*e.taylor.b, 1, 1e-12);
    EXPECT_NEAR(*e.taylor.log10_a, 1.0 / 6, 1e-12);
    EXPECT_NEAR(*e.taylor.b_haut - 1, 12.7062047361747 * std::sqrt(1.0 / 12), 1e-9);
    EXPECT_NEAR(*e.taylor.b_bas - 1, -12.7062047361747 * std::sqrt(1.0 / 12), 1e-9);

    m.clear();
    for (double x : {0.5, 1.0, 2.0, 4.0}) m.push_back({true, x, x + 0.5 * x * x, true});
    ajuste_releves(m.data(), static_cast<int>(m.size()), e);
    EXPECT_EQ(e.iwao.fichiers, 4);
    EXPECT_NEAR(*e.iwao.alpha, 0, 1e-12);
    EXPECT_NEAR(*e.iwao.beta, 1.5, 1e-12);

    // Two usable files: non calculable.
    m.resize(2);
    ajuste_releves(m.data(), 2, e);
    EXPECT_FALSE(e.taylor.b || e.taylor.a || e.taylor.b_bas || e.iwao.alpha || e.iwao.beta);
}

}  // namespace
