// The plan of the next survey, from the fits across surveys: sample sizes
// for a precision, the stop lines of sequential sampling (Green, Kuno),
// Iwao's sequential classification and Wald's sequential probability ratio
// test, and how each plan behaves when the surveys' own units are drawn
// again. A figure that cannot be computed is empty, with its reason among
// the `alertes`.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

#include "rapport/releve.h"
#include "rapport/statistiques.h"

inline constexpr int precisions_max = 8;
inline constexpr int unites_plan_min = 5;      // the plans decide from this many units on
inline constexpr int unites_plan_max = 10000;  // the largest --max-unites
inline constexpr int tirages_plan = 1000;      // resampled runs a survey
inline constexpr double t_iwao = 1.96;

struct options_plan {
    std::array<double, precisions_max> precisions{0.25, 0.10};
    int nb_precisions = 2;
    std::optional<double> seuil;   // M, Iwao's classification
    std::optional<double> m0, m1;  // Wald's two densities, m0 < m1
    double risque_a = 0.10, risque_b = 0.10;
    int max_unites = 100;
    uint64_t graine = 1;
    // --sans-plan: the report without its plan, whose resampled runs can
    // cost as much as the rest of a report over many surveys.
    bool aucun = false;
};

// The options as typed (numbers with a decimal point or comma); false, with
// the message naming the option, for a value the plan cannot take.
struct textes_plan {
    std::vector<std::string> precisions;
    std::string seuil, sprt, risques, max_unites;
    bool sans_plan = false;
};
bool lit_options_plan(const textes_plan& t, options_plan& o, std::string& erreur);

// What a survey gives to the plan beyond its mean and variance: its units
// as a tally, and its first units in the file's order (rows, then
// columns; negative counts left out) for the page's running totals.
struct unites_releve {
    bool lu = false;
    int64_t n = 0;
    // The counts held by some unit, and how many units hold each: a table
    // of 32,767 zeros would cost more than the survey's 20,000 units.
    std::vector<std::array<int32_t, 2>> valeurs;  // {count, units}
    std::vector<int16_t> premieres;  // up to max_unites
};
void garde_unites(const releve& r, int max_unites, unites_releve& u);
// Through a temporary file, from a process of a parallel run to the parent.
void envoie_unites(std::FILE* f, const unites_releve& u);
bool recoit_unites(std::FILE* f, unites_releve& u);

// Records of each survey kept out of memory until the plan reads them:
// appended to an unnamed temporary file (to memory where none can be
// made) and read back by rank with pread, which forked processes may
// share. Ten thousand surveys' units and runs' figures would otherwise be
// ten megabytes, more than all the rest of such a report.
struct reserve_releves {
    std::FILE* f = nullptr;
    std::string memoire;      // where no file could be made
    std::vector<int64_t> ou;  // each rank's record (from 0), −1: none
    int64_t fin = 0;
    bool en_erreur = false;   // a write failed: the records cannot be trusted
    reserve_releves() = default;
    reserve_releves(reserve_releves&& r) noexcept;
    reserve_releves& operator=(reserve_releves&& r) noexcept;
    reserve_releves(const reserve_releves&) = delete;
    reserve_releves& operator=(const reserve_releves&) = delete;
    ~reserve_releves();
};
void prepare_reserve(reserve_releves& r, int rangs);
void ajoute_a_reserve(reserve_releves& r, int rang, const std::string& octets);
// Once the records are in, before any is read or a process forked: false
// if the file could not take them (the report then fails, as it does when
// the page's temporary files cannot be written).
bool termine_reserve(reserve_releves& r);
bool lit_reserve(const reserve_releves& r, int rang, int64_t decalage, void* octets, std::size_t n);

// Every survey's units, by rank (from 0), as the analysis gives them.
struct unites_du_plan {
    reserve_releves reserve;
    std::vector<int64_t> n;  // each survey's units, 0 where none was read
};
void prepare_unites(unites_du_plan& u, int fichiers);
void garde_unites(unites_du_plan& u, int rang, const unites_releve& une);
bool lit_unites(const unites_du_plan& u, int rang, unites_releve& une);

// Why a part of the plan is not given (bits of resultats_plan::alertes).
enum alerte_plan : unsigned {
    alerte_plan_taylor = 1u << 0,          // fewer than 3 surveys with m > 0 and s² > 0
    alerte_plan_iwao = 1u << 1,            // fewer than 3 surveys with m > 0
    alerte_plan_green_b = 1u << 2,         // b ≥ 2
    alerte_plan_green_puissance = 1u << 3, // b so near 2 that the power overflows
    alerte_plan_iwao_taille = 1u << 4,     // (α + 1)/m + β − 1 ≤ 0 at some density
    alerte_plan_iwao_lignes = 1u << 5,     // (α + 1)M + (β − 1)M² ≤ 0
    alerte_plan_kuno = 1u << 6,            // D² ≤ (β − 1)/n at some n
    alerte_plan_wald_x = 1u << 7,          // Σx′² = 0
    alerte_plan_wald_k = 1u << 8,          // 1/k_c ≤ 0
    alerte_plan_moyenne_nulle = 1u << 9,   // a survey with m = 0 (or no unit)
};

// Taylor n = a m^(b−2)/D², Iwao n = ((α + 1)/m + β − 1)/D², and the whole
// numbers above them, for each precision.
struct tailles_echantillon {
    std::optional<double> densite;
    std::array<std::optional<double>, precisions_max> taylor, iwao, taylor_entier, iwao_entier;
};

// Resampled behaviour of one plan on one survey.
struct comportement_plan {
    std::optional<double> oc;         // decision plans: share of runs deciding "under"
    std::optional<double> asn;        // average sample number
    std::optional<double> precision;  // estimation plans: mean SE/m at the stop
};

struct comportement_releve {
    int rang;  // from 1
    std::array<comportement_plan, precisions_max> green, kuno;
    comportement_plan iwao, wald;
};

struct resultats_plan {
    options_plan options;
    unsigned alertes;
    std::optional<double> a, b, alpha, beta;  // the fits used

    std::vector<int> rangs;  // surveys read, from 1
    // One a survey of `rangs`: its mean, none where it is 0; the sizes at
    // it are worked out when written (tailles_de), not kept a survey.
    std::vector<std::optional<double>> densites;
    std::optional<tailles_echantillon> au_seuil;
    int tailles_iwao_negatives;  // densities where Iwao's n ≤ 0
    int moyennes_nulles;

    // Green: T_n ≥ coefficient n^exposant.
    std::array<std::optional<double>, precisions_max> green_coefficient, green_exposant;
    // Kuno's line is defined from this n on (none: at no n up to the maximum).
    std::array<std::optional<int>, precisions_max> kuno_depuis;
    std::optional<double> variance_iwao;  // (α + 1)M + (β − 1)M²
    // Wald: the common k (Bliss and Owen), then T_n = pente n + h0 or h1.
    int fichiers_k;
    std::optional<double> inverse_k, k, pente, h0, h1;

    // The runs' figures, a survey's a row of doubles (NaN: none) in the
    // reserve, read back by comportement_de.
    reserve_releves figures_tirees;
    // The first surveys' own running totals T_n, n = 1.., for the page's chart.
    std::vector<std::vector<int64_t>> totaux_courants;
};
inline constexpr int releves_dessines_max = 100;

// The plan from the fits and each survey's figures (mesures[i], unites[i],
// i = 0..n − 1, in the files' order); the resampled runs shared out
// between `processus` processes, the same figures for any number.
void calcule_plan(const ensemble_releves& e, const mesure_releve* mesures, const unites_du_plan& unites, int n,
                  const options_plan& o, resultats_plan& p, int processus = 1);
void reechantillonne(const unites_du_plan& unites, int n, resultats_plan& p, int processus);
// The resampled runs alone, for surveys debut..fin − 1 (unites[0] is
// survey debut's): what calcule_plan does last, given apart so that a
// parallel run shares it out. Each survey draws from its own seed: the
// same figures in any process.
void resample_plan(const unites_releve* unites, int debut, int fin, resultats_plan& p,
                   std::vector<comportement_releve>& vers);

// The sample sizes at the mean of survey `rangs[k]`.
tailles_echantillon tailles_de(const resultats_plan& p, std::size_t k);
// The runs' figures of the survey of rank `rang`, if it was drawn.
std::optional<comportement_releve> comportement_de(const resultats_plan& p, int rang);
void garde_comportement(resultats_plan& p, const comportement_releve& c);

// The stop lines at n units; empty where undefined.
std::optional<double> ligne_green(const resultats_plan& p, int d, int n);
std::optional<double> ligne_kuno(const resultats_plan& p, int d, int n);
std::optional<double> ligne_iwao(const resultats_plan& p, int n, bool haut);
std::optional<double> ligne_wald(const resultats_plan& p, int n, bool haut);

// The French reason of an alert, for the text and the page.
const char* texte_alerte_plan(alerte_plan a);
inline constexpr alerte_plan toutes_alertes_plan[] = {
    alerte_plan_taylor,      alerte_plan_iwao,   alerte_plan_green_b, alerte_plan_green_puissance,
    alerte_plan_iwao_taille, alerte_plan_iwao_lignes, alerte_plan_kuno, alerte_plan_wald_x,
    alerte_plan_wald_k,      alerte_plan_moyenne_nulle};

// The forms. `noms` are the files as named, in order.
void ecrit_plan_texte(std::FILE* f, const resultats_plan& p, const std::vector<std::string>& noms);
nlohmann::ordered_json plan_json(const resultats_plan& p);
void ecrit_plan_html(std::FILE* f, const resultats_plan& p, const std::vector<std::string>& noms);
