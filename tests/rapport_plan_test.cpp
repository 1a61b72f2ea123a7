// The plan of the next survey: its options, the cases where a part of it
// cannot be computed, and the resampled runs. The closed forms are checked
// figure by figure against a Python computation end to end
// (e2e/rapport_plan.py).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "rapport/plan.h"
#include "rapport/statistiques.h"

namespace {

struct jeu {
    std::vector<mesure_releve> mesures;
    std::vector<unites_releve> unites;
    ensemble_releves ensemble{};
};

// Surveys given by their mean, variance and number of units; their units
// all 0 (only the closed forms are looked at).
jeu par_moments(std::initializer_list<std::array<double, 3>> releves) {
    jeu j;
    for (const auto& [m, s2, n] : releves) {
        j.mesures.push_back({true, m, s2, n > 1});
        unites_releve u;
        u.lu = true;
        u.n = static_cast<int64_t>(n);
        u.valeurs = {{0, static_cast<int32_t>(n)}};
        j.unites.push_back(u);
    }
    ajuste_releves(j.mesures.data(), static_cast<int>(j.mesures.size()), j.ensemble);
    return j;
}

// A survey from its tally: effectifs[v] units hold v.
void ajoute_tally(jeu& j, const std::vector<int32_t>& effectifs) {
    double n = 0, t = 0, q = 0;
    for (std::size_t v = 0; v < effectifs.size(); ++v) {
        n += effectifs[v];
        t += static_cast<double>(v) * effectifs[v];
        q += static_cast<double>(v * v) * effectifs[v];
    }
    const double m = t / n;
    j.mesures.push_back({true, m, (q - n * m * m) / (n - 1), n > 1});
    unites_releve u;
    u.lu = true;
    u.n = static_cast<int64_t>(n);
    for (std::size_t v = 0; v < effectifs.size(); ++v)
        if (effectifs[v] > 0) u.valeurs.push_back({static_cast<int32_t>(v), effectifs[v]});
    j.unites.push_back(u);
}

resultats_plan plan_de(const jeu& j, const options_plan& o, int processus = 1) {
    unites_du_plan unites;
    prepare_unites(unites, static_cast<int>(j.unites.size()));
    for (std::size_t i = 0; i < j.unites.size(); ++i) garde_unites(unites, static_cast<int>(i), j.unites[i]);
    EXPECT_TRUE(termine_reserve(unites.reserve));
    resultats_plan p;
    calcule_plan(j.ensemble, j.mesures.data(), unites, static_cast<int>(j.mesures.size()), o, p, processus);
    return p;
}

std::string texte_de(const resultats_plan& p, std::size_t releves) {
    std::vector<std::string> noms;
    for (std::size_t i = 0; i < releves; ++i) noms.push_back("r" + std::to_string(i + 1) + ".txt");
    char* t = nullptr;
    std::size_t taille = 0;
    std::FILE* f = open_memstream(&t, &taille);
    ecrit_plan_texte(f, p, noms);
    ecrit_plan_html(f, p, noms);
    std::fclose(f);
    std::string s(t, taille);
    std::free(t);
    return s;
}

TEST(RapportPlan, Options) {
    struct cas {
        textes_plan t;
        bool accepte;
        const char* option;  // named in the refusal
    };
    const cas table[] = {
        {{{"0,2", "0.05"}, "1,5", "0,5:2", "0,05:0.2", "40"}, true, ""},
        {{{"1"}, "", "", "", ""}, false, "--precision"},
        {{{"0"}, "", "", "", ""}, false, "--precision"},
        {{{"0,1,2"}, "", "", "", ""}, false, "--precision"},
        {{{"nan"}, "", "", "", ""}, false, "--precision"},
        {{{"0x0.1"}, "", "", "", ""}, false, "--precision"},
        {{{}, "0", "", "", ""}, false, "--seuil"},
        {{{}, "-2", "", "", ""}, false, "--seuil"},
        {{{}, "deux", "", "", ""}, false, "--seuil"},
        {{{}, "", "3:3", "", ""}, false, "--sprt"},
        {{{}, "", "3:2", "", ""}, false, "--sprt"},
        {{{}, "", "0:2", "", ""}, false, "--sprt"},
        {{{}, "", "2", "", ""}, false, "--sprt"},
        {{{}, "", "", "0,5:0,1", ""}, false, "--risques"},
        {{{}, "", "", "0:0,1", ""}, false, "--risques"},
        {{{}, "", "", "0,1", ""}, false, "--risques"},
        {{{}, "", "", "", "4"}, false, "--max-unites"},
        {{{}, "", "", "", "10001"}, false, "--max-unites"},
        {{{}, "", "", "", "50.5"}, false, "--max-unites"},
        {{{}, "", "", "", "", true}, true, ""},
        {{{"0,2"}, "", "", "", "", true}, false, "--sans-plan et --precision"},
        {{{}, "", "2:3", "", "", true}, false, "--sans-plan et --sprt"},
        {{{}, "", "", "", "50", true}, false, "--sans-plan et --max-unites"},
    };
    for (const cas& c : table) {
        options_plan o;
        std::string erreur;
        EXPECT_EQ(lit_options_plan(c.t, o, erreur), c.accepte) << erreur;
        if (!c.accepte) {
            EXPECT_NE(erreur.find(c.option), std::string::npos) << erreur;
        }
    }
    options_plan o;
    std::string erreur;
    ASSERT_TRUE(lit_options_plan(table[0].t, o, erreur));
    EXPECT_EQ(o.nb_precisions, 2);
    EXPECT_DOUBLE_EQ(o.precisions[0], 0.2);
    EXPECT_DOUBLE_EQ(o.precisions[1], 0.05);
    EXPECT_DOUBLE_EQ(*o.seuil, 1.5);
    EXPECT_DOUBLE_EQ(*o.m0, 0.5);
    EXPECT_DOUBLE_EQ(*o.m1, 2);
    EXPECT_DOUBLE_EQ(o.risque_a, 0.05);
    EXPECT_DOUBLE_EQ(o.risque_b, 0.2);
    EXPECT_EQ(o.max_unites, 40);
    // Nothing given: 0,25 and 0,10, 100 units, Wald's errors 0,10 each.
    ASSERT_TRUE(lit_options_plan({}, o, erreur));
    EXPECT_EQ(o.nb_precisions, 2);
    EXPECT_DOUBLE_EQ(o.precisions[0], 0.25);
    EXPECT_DOUBLE_EQ(o.precisions[1], 0.10);
    EXPECT_EQ(o.max_unites, 100);
    EXPECT_FALSE(o.seuil || o.m0);
    EXPECT_DOUBLE_EQ(o.risque_a, 0.10);
    EXPECT_FALSE(o.aucun);
    textes_plan sans{};
    sans.sans_plan = true;
    ASSERT_TRUE(lit_options_plan(sans, o, erreur));
    EXPECT_TRUE(o.aucun);
}

// The plan's records kept out of memory, in a temporary file or, where
// none can be made, in memory: each read back by rank, whatever order they
// came in; a rank never given, or a read past the records, refused; a
// file that cannot take them (/dev/full) said so.
TEST(RapportPlan, ReserveReleves) {
    for (const bool fichier : {true, false}) {
        SCOPED_TRACE(fichier);
        reserve_releves r;
        prepare_reserve(r, 4);
        if (!fichier) {
            std::fclose(r.f);
            r.f = nullptr;
        }
        ajoute_a_reserve(r, 2, "deux");
        ajoute_a_reserve(r, 0, "zero!");
        ajoute_a_reserve(r, 3, std::string(5000, 'x'));
        ASSERT_TRUE(termine_reserve(r));
        char t[8] = {};
        ASSERT_TRUE(lit_reserve(r, 0, 0, t, 5));
        EXPECT_EQ(std::string(t, 5), "zero!");
        ASSERT_TRUE(lit_reserve(r, 2, 1, t, 3));
        EXPECT_EQ(std::string(t, 3), "eux");
        std::string grand(5000, '\0');
        ASSERT_TRUE(lit_reserve(r, 3, 0, grand.data(), grand.size()));
        EXPECT_EQ(grand, std::string(5000, 'x'));
        EXPECT_FALSE(lit_reserve(r, 1, 0, t, 1));     // never given
        EXPECT_FALSE(lit_reserve(r, 3, 4999, t, 2));  // past the last record
        EXPECT_FALSE(lit_reserve(r, 4, 0, t, 1));
        reserve_releves deplacee = std::move(r);
        EXPECT_TRUE(lit_reserve(deplacee, 0, 0, t, 5));
    }
    reserve_releves plein;
    prepare_reserve(plein, 1);
    std::fclose(plein.f);
    plein.f = std::fopen("/dev/full", "w+");
    ASSERT_NE(plein.f, nullptr);
    ajoute_a_reserve(plein, 0, "rien");
    EXPECT_FALSE(termine_reserve(plein));
}

// Each case where a figure cannot be computed: its alert, the figure
// empty, and neither NaN nor infinity in the text or the page.
TEST(RapportPlan, NonCalculable) {
    options_plan o;
    o.seuil = 3;
    o.m0 = 1;
    o.m1 = 2;
    o.max_unites = 60;
    struct cas {
        const char* quoi;
        jeu j;
        unsigned alertes;
    };
    const double presque_deux = 2 - 1e-9;
    // Each case gives at least its alerts (b over 2 also makes β > 1, say); the first, none.
    std::vector<cas> table = {
        {"s² = 1,2 m", par_moments({{1, 1.2, 50}, {2, 2.4, 50}, {4, 4.8, 50}}), 0},
        {"two surveys", par_moments({{1, 2, 50}, {2, 5, 50}}), alerte_plan_taylor | alerte_plan_iwao},
        // s² = m^2,5: b = 2,5.
        {"b over 2", par_moments({{1, 1, 50}, {2, std::pow(2, 2.5), 50}, {4, 32, 50}}), alerte_plan_green_b},
        {"b next to 2",
         par_moments({{1, 1, 50}, {2, std::pow(2, presque_deux), 50}, {4, std::pow(4, presque_deux), 50}}),
         alerte_plan_green_puissance},
        // m* = 0,5 m: Iwao's n is negative from m = 2 on, and so are the
        // lines' variance at M = 3: 3 − 0,5 × 9.
        {"Iwao below 0", par_moments({{0.5, 0.5 * 0.75, 50}, {1, 0.5, 50}, {1.5, 1.5 * 0.25, 50}}),
         alerte_plan_iwao_taille | alerte_plan_iwao_lignes},
        // m* = 1,5 m: Kuno's line from n > (β − 1)/D².
        {"Kuno late", par_moments({{1, 1.5, 50}, {2, 4, 50}, {4, 12, 50}}), alerte_plan_kuno},
        // s² < m everywhere: 1/k < 0.
        {"regular", par_moments({{1, 0.5, 50}, {2, 1, 50}, {4, 2, 50}}), alerte_plan_wald_k},
        {"all empty", par_moments({{0, 0, 50}, {0, 0, 50}, {0, 0, 50}}),
         alerte_plan_taylor | alerte_plan_iwao | alerte_plan_wald_x | alerte_plan_moyenne_nulle},
        {"one empty", par_moments({{1, 1.5, 50}, {2, 4, 50}, {4, 12, 50}, {0, 0, 50}}),
         alerte_plan_kuno | alerte_plan_moyenne_nulle},
    };
    for (const cas& c : table) {
        SCOPED_TRACE(c.quoi);
        const resultats_plan p = plan_de(c.j, o);
        if (c.alertes == 0)
            EXPECT_EQ(p.alertes, 0u);
        else
            EXPECT_EQ(p.alertes & c.alertes, c.alertes);
        const std::string t = texte_de(p, c.j.mesures.size());
        for (const char* interdit : {"nan", "inf", "NaN"}) EXPECT_EQ(t.find(interdit), std::string::npos) << interdit;
        // Each alert said once in each form that people read, and in the JSON whole.
        const nlohmann::ordered_json attention = plan_json(p)["attention"];
        std::size_t alertes = 0, dites = 0;
        for (alerte_plan a : toutes_alertes_plan)
            if (p.alertes & a) {
                ASSERT_LT(alertes, attention.size());
                EXPECT_EQ(attention[alertes++].get<std::string>().rfind(texte_alerte_plan(a), 0), 0u);
            }
        for (std::size_t k = t.find("Attention : "); k != std::string::npos; k = t.find("Attention : ", k + 1)) ++dites;
        EXPECT_EQ(attention.size(), alertes);
        EXPECT_EQ(dites, 2 * alertes);  // the text and the page
        const std::string j = plan_json(p).dump();
        EXPECT_EQ(j.find("nan"), std::string::npos);
        if (p.alertes & alerte_plan_taylor) {
            EXPECT_FALSE(tailles_de(p, 0).taylor[0] || p.green_coefficient[0]);
        }
        if (p.alertes & (alerte_plan_green_b | alerte_plan_green_puissance)) {
            EXPECT_FALSE(p.green_coefficient[0] || p.green_coefficient[1]);
            EXPECT_FALSE(ligne_green(p, 0, 10));
            EXPECT_TRUE(tailles_de(p, 0).taylor[0]);  // the sizes do not need the line
        }
        if (p.alertes & alerte_plan_iwao_lignes) {
            EXPECT_FALSE(p.variance_iwao || ligne_iwao(p, 10, true));
        }
        if (p.alertes & alerte_plan_iwao_taille) {
            EXPECT_FALSE(p.au_seuil->iwao[0]);
        }
        if (p.alertes & (alerte_plan_wald_k | alerte_plan_wald_x)) {
            EXPECT_FALSE(p.k || p.pente || ligne_wald(p, 10, false));
        }
        if (p.alertes & alerte_plan_moyenne_nulle) {
            EXPECT_FALSE(tailles_de(p, p.rangs.size() - 1).taylor[0] || tailles_de(p, p.rangs.size() - 1).iwao[0]);
        }
    }
    // Kuno late: (β − 1)/D² = 8 at D = 0,25, 50 at D = 0,10: defined
    // from n = 9 and n = 51, strictly past.
    const resultats_plan p = plan_de(table[5].j, o);
    EXPECT_EQ(*p.kuno_depuis[0], 9);
    EXPECT_EQ(*p.kuno_depuis[1], 51);
    bool dit = false;
    const nlohmann::ordered_json j = plan_json(p);
    for (const auto& a : j["attention"])
        dit = dit || a.get<std::string>().find("Kuno non calculable à ces n (D = 0,25 : n ≤ 8 ; D = 0,1 : n ≤ 50)") !=
                         std::string::npos;
    EXPECT_TRUE(dit) << j["attention"].dump();
    EXPECT_FALSE(ligne_kuno(p, 1, 50));
    ASSERT_TRUE(ligne_kuno(p, 1, 51));
    EXPECT_NEAR(*ligne_kuno(p, 1, 51), 1 / (0.01 - 0.5 / 51), 1e-9);
    // With β ≤ 1 the line is there from the first unit.
    EXPECT_EQ(*plan_de(table[0].j, o).kuno_depuis[0], 1);
}

// A survey of negative binomial counts of mean m and k = 2 (expected
// numbers of units, rounded): clumped, as the common k needs.
std::vector<int32_t> binomiale_negative(double m, int unites) {
    constexpr double k = 2;
    std::vector<int32_t> e;
    const double q = m / (m + k);
    double p = std::pow(k / (k + m), k);
    for (int v = 0; v < 200; ++v) {
        e.push_back(static_cast<int32_t>(std::lround(p * unites)));
        p *= (k + v) / (v + 1) * q;
    }
    while (e.back() == 0) e.pop_back();
    return e;
}

TEST(RapportPlan, ReechantillonnageDecide) {
    jeu j;
    for (double lambda : {0.5, 1.5, 3.0, 6.0, 12.0}) ajoute_tally(j, binomiale_negative(lambda, 400));
    ajuste_releves(j.mesures.data(), static_cast<int>(j.mesures.size()), j.ensemble);
    options_plan o;
    o.seuil = 3;
    o.m0 = 2;
    o.m1 = 4;
    const resultats_plan p = plan_de(j, o);
    std::vector<comportement_releve> comportements;
    for (const int rang : p.rangs)
        if (const std::optional<comportement_releve> c = comportement_de(p, rang)) comportements.push_back(*c);
    ASSERT_EQ(comportements.size(), 5u);
    ASSERT_TRUE(p.pente && p.variance_iwao);
    // Well under M0 and M = 3: "under" nearly always; well over M1: almost never.
    for (const comportement_plan& c : {comportements[0].iwao, comportements[0].wald}) {
        EXPECT_GT(*c.oc, 0.9);
        EXPECT_GE(*c.asn, unites_plan_min);
    }
    for (const comportement_plan& c : {comportements[4].iwao, comportements[4].wald}) {
        EXPECT_LT(*c.oc, 0.1);
        EXPECT_LT(*c.asn, 30);  // 12 a unit against a band around 3: decided soon
    }
    // OC falls as the density rises.
    for (std::size_t i = 1; i < 5; ++i) EXPECT_LE(*comportements[i].wald.oc, *comportements[i - 1].wald.oc);
    // Estimation plans: from 5 units to the maximum, their precision near the one asked
    // where the maximum is not reached (λ = 12: n ≈ 1/(12 · 0,0625) is under 5).
    for (const comportement_releve& c : comportements)
        for (int d = 0; d < o.nb_precisions; ++d) {
            const comportement_plan& g = c.green[static_cast<std::size_t>(d)];
            ASSERT_TRUE(g.asn && g.precision);
            EXPECT_GE(*g.asn, unites_plan_min);
            EXPECT_LE(*g.asn, o.max_unites);
            EXPECT_FALSE(g.oc);
        }
    EXPECT_NEAR(*comportements[2].green[0].precision, 0.25, 0.05);
    EXPECT_NEAR(*comportements[2].kuno[1].precision, 0.10, 0.02);

    // The same figures from any number of processes, and from the same seed.
    for (int processus : {2, 5, 8}) {
        const resultats_plan q = plan_de(j, o, processus);
        EXPECT_EQ(plan_json(q).dump(), plan_json(p).dump()) << processus;
    }
    o.graine = 2;
    EXPECT_NE(plan_json(plan_de(j, o)).dump(), plan_json(p).dump());
}

// Each plan's rule at its line, on surveys whose units all hold the same
// count, so that every run's T_n is that count times n: Green and Kuno
// stop once T_n reaches their line, Wald decides on his lines, Iwao only
// past his; undecided at the maximum, the mean below the threshold says
// "under", a tie "over".
TEST(RapportPlan, ReglesSurLesLignes) {
    resultats_plan p{};
    p.options.max_unites = 40;
    p.options.nb_precisions = 1;
    p.options.precisions[0] = 0.5;
    p.options.seuil = 2;
    p.green_coefficient[0] = 10;  // T_n ≥ 10 n^0
    p.green_exposant[0] = 0;
    p.alpha = 2;  // Kuno: T_n ≥ (α + 1)/D² = 12 with β = 1
    p.beta = 1;
    p.kuno_depuis[0] = 1;
    p.variance_iwao = 1e-300;  // Iwao's lines 2n ± next to nothing
    p.pente = 2;               // Wald's lines 2n − 0,5 and 2n
    p.h0 = -0.5;
    p.h1 = 0;
    struct cas {
        int32_t compte;
        double green_n, kuno_n, iwao_n, iwao_oc, wald_n, wald_oc;
    };
    const cas table[] = {
        // 2n on Wald's upper line, a hair under Iwao's: Wald decides "over" at
        // once, Iwao never, and at the maximum his tie says "over".
        {2, 5, 6, 40, 0, 5, 0},
        {1, 10, 12, 5, 1, 5, 1},  // under both lower lines at once
        {3, 5, 5, 5, 0, 5, 0},
    };
    for (const cas& c : table) {
        SCOPED_TRACE(c.compte);
        unites_releve u;
        u.lu = true;
        u.n = 30;
        u.valeurs = {{c.compte, 30}};
        std::vector<comportement_releve> v;
        resample_plan(&u, 0, 1, p, v);
        ASSERT_EQ(v.size(), 1u);
        EXPECT_DOUBLE_EQ(*v[0].green[0].asn, c.green_n);
        EXPECT_DOUBLE_EQ(*v[0].green[0].precision, 0);  // units all alike: no error
        EXPECT_DOUBLE_EQ(*v[0].kuno[0].asn, c.kuno_n);
        EXPECT_DOUBLE_EQ(*v[0].iwao.asn, c.iwao_n);
        EXPECT_DOUBLE_EQ(*v[0].iwao.oc, c.iwao_oc);
        EXPECT_DOUBLE_EQ(*v[0].wald.asn, c.wald_n);
        EXPECT_DOUBLE_EQ(*v[0].wald.oc, c.wald_oc);
    }
}

}  // namespace
