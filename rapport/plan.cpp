// The plan of the next survey: its closed forms from the fits across
// surveys, then the resampled runs of each plan on each survey's units.
#include "rapport/plan.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <type_traits>
#include <utility>

#include <sys/wait.h>
#include <unistd.h>

#include "rapport/spatial.h"
#include "rapport/temporaire.h"

// ---------------------------------------------------------------- options

namespace {

// A number with a decimal point or a decimal comma, nothing else around it.
bool lit_nombre(const std::string& t, double& v) {
    if (t.empty() || t.size() > 64) return false;
    std::string s = t;
    for (char& c : s) {
        if (c == ',') c = '.';
        // strtod would also take hex, "inf", "nan" and leading blanks.
        if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E'))
            return false;
    }
    char* fin = nullptr;
    errno = 0;
    v = std::strtod(s.c_str(), &fin);
    return *fin == '\0' && errno == 0 && std::isfinite(v);
}

// "A:B", each a number.
bool lit_paire(const std::string& t, double& a, double& b) {
    const std::size_t deux_points = t.find(':');
    if (deux_points == std::string::npos) return false;
    return lit_nombre(t.substr(0, deux_points), a) && lit_nombre(t.substr(deux_points + 1), b);
}

}  // namespace

bool lit_options_plan(const textes_plan& t, options_plan& o, std::string& erreur) {
    o = options_plan{};
    if (!t.precisions.empty()) {
        if (t.precisions.size() > precisions_max) {
            erreur = "--precision donné plus de " + std::to_string(precisions_max) + " fois";
            return false;
        }
        o.nb_precisions = 0;
        for (const std::string& p : t.precisions) {
            double d;
            if (!lit_nombre(p, d) || !(d > 0 && d < 1)) {
                erreur = "précision refusée après --precision : " + p + " (nombre entre 0 et 1 exclus)";
                return false;
            }
            o.precisions[static_cast<std::size_t>(o.nb_precisions++)] = d;
        }
    }
    if (!t.seuil.empty()) {
        double m;
        if (!lit_nombre(t.seuil, m) || !(m > 0)) {
            erreur = "seuil refusé après --seuil : " + t.seuil + " (densité plus grande que 0)";
            return false;
        }
        o.seuil = m;
    }
    if (!t.sprt.empty()) {
        double a, b;
        if (!lit_paire(t.sprt, a, b) || !(a > 0) || !(b > a)) {
            erreur = "densités refusées après --sprt : " + t.sprt + " (M0:M1 avec 0 < M0 < M1)";
            return false;
        }
        o.m0 = a;
        o.m1 = b;
    }
    if (!t.risques.empty()) {
        double a, b;
        if (!lit_paire(t.risques, a, b) || !(a > 0 && a < 0.5) || !(b > 0 && b < 0.5)) {
            erreur = "risques refusés après --risques : " + t.risques + " (A:B, chacun entre 0 et 0,5 exclus)";
            return false;
        }
        o.risque_a = a;
        o.risque_b = b;
    }
    if (!t.max_unites.empty()) {
        char* fin = nullptr;
        errno = 0;
        const long n = std::strtol(t.max_unites.c_str(), &fin, 10);
        if (t.max_unites[0] == ' ' || *fin != '\0' || errno != 0 || n < unites_plan_min || n > unites_plan_max) {
            erreur = "nombre d'unités refusé après --max-unites : " + t.max_unites + " (de " +
                     std::to_string(unites_plan_min) + " à " + std::to_string(unites_plan_max) + ")";
            return false;
        }
        o.max_unites = static_cast<int>(n);
    }
    if (t.sans_plan) {
        // The plan's own settings would then be dropped without a word.
        const char* reglage = !t.precisions.empty() ? "--precision"
                              : !t.seuil.empty()    ? "--seuil"
                              : !t.sprt.empty()     ? "--sprt"
                              : !t.risques.empty()  ? "--risques"
                              : !t.max_unites.empty() ? "--max-unites"
                                                      : nullptr;
        if (reglage != nullptr) {
            erreur = std::string("--sans-plan et ") + reglage + " ne vont pas ensemble";
            return false;
        }
        o.aucun = true;
    }
    return true;
}

// ---------------------------------------------------------------- units

void garde_unites(const releve& r, int max_unites, unites_releve& u) {
    u.lu = true;
    u.valeurs.clear();
    u.n = 0;
    for (int v = 0; v <= r.plus_grand; ++v)
        if (const int32_t e = r.effectifs[static_cast<std::size_t>(v)]; e > 0) {
            u.valeurs.push_back({v, e});
            u.n += e;
        }
    u.premieres.clear();
    for (int l = 0; l < r.lignes && static_cast<int>(u.premieres.size()) < max_unites; ++l)
        for (int c = 0; c < r.colonnes && static_cast<int>(u.premieres.size()) < max_unites; ++c)
            if (r.comptes[l][c] >= 0) u.premieres.push_back(r.comptes[l][c]);
}

namespace {

// A survey's units as one record: its numbers of values and of first
// units, then those.
void serialise_unites(const unites_releve& u, std::string& octets) {
    const int32_t tailles[2] = {static_cast<int32_t>(u.valeurs.size()), static_cast<int32_t>(u.premieres.size())};
    octets.assign(reinterpret_cast<const char*>(tailles), sizeof tailles);
    octets.append(reinterpret_cast<const char*>(u.valeurs.data()), u.valeurs.size() * sizeof u.valeurs[0]);
    octets.append(reinterpret_cast<const char*>(u.premieres.data()), u.premieres.size() * sizeof(int16_t));
}

bool tailles_valides(const int32_t tailles[2]) {
    return tailles[0] >= 0 && tailles[0] <= releve_valeurs && tailles[1] >= 0 && tailles[1] <= unites_plan_max;
}

// Its values checked, and its units counted.
bool compte_unites(unites_releve& u) {
    u.n = 0;
    for (const auto& [v, e] : u.valeurs) {
        if (v < 0 || v >= releve_valeurs || e < 0) return false;
        u.n += e;
    }
    u.lu = true;
    return true;
}

}  // namespace

void envoie_unites(std::FILE* f, const unites_releve& u) {
    std::string octets;
    serialise_unites(u, octets);
    (void)!std::fwrite(octets.data(), 1, octets.size(), f);
}

bool recoit_unites(std::FILE* f, unites_releve& u) {
    int32_t tailles[2];
    if (std::fread(tailles, sizeof tailles, 1, f) != 1 || !tailles_valides(tailles)) return false;
    u.valeurs.resize(static_cast<std::size_t>(tailles[0]));
    u.premieres.resize(static_cast<std::size_t>(tailles[1]));
    if (std::fread(u.valeurs.data(), sizeof u.valeurs[0], u.valeurs.size(), f) != u.valeurs.size() ||
        std::fread(u.premieres.data(), sizeof(int16_t), u.premieres.size(), f) != u.premieres.size())
        return false;
    return compte_unites(u);
}

reserve_releves::reserve_releves(reserve_releves&& r) noexcept { *this = std::move(r); }

reserve_releves& reserve_releves::operator=(reserve_releves&& r) noexcept {
    if (this != &r) {
        if (f != nullptr) std::fclose(f);
        f = std::exchange(r.f, nullptr);
        memoire = std::move(r.memoire);
        ou = std::move(r.ou);
        fin = std::exchange(r.fin, 0);
        en_erreur = std::exchange(r.en_erreur, false);
    }
    return *this;
}

reserve_releves::~reserve_releves() {
    if (f != nullptr) std::fclose(f);
}

void prepare_reserve(reserve_releves& r, int rangs) {
    r = reserve_releves{};
    r.f = flux_temporaire();
    r.ou.assign(static_cast<std::size_t>(rangs), -1);
}

void ajoute_a_reserve(reserve_releves& r, int rang, const std::string& octets) {
    r.ou[static_cast<std::size_t>(rang)] = r.fin;
    r.fin += static_cast<int64_t>(octets.size());
    if (r.f == nullptr)
        r.memoire += octets;
    else if (std::fwrite(octets.data(), 1, octets.size(), r.f) != octets.size())
        r.en_erreur = true;
}

bool termine_reserve(reserve_releves& r) {
    if (r.f != nullptr && (std::fflush(r.f) != 0 || std::ferror(r.f) != 0)) r.en_erreur = true;
    return !r.en_erreur;
}

bool lit_reserve(const reserve_releves& r, int rang, int64_t decalage, void* octets, std::size_t n) {
    if (rang < 0 || static_cast<std::size_t>(rang) >= r.ou.size() || r.ou[static_cast<std::size_t>(rang)] < 0)
        return false;
    const int64_t de = r.ou[static_cast<std::size_t>(rang)] + decalage;
    if (de < 0 || de + static_cast<int64_t>(n) > r.fin) return false;
    if (n == 0) return true;
    if (r.f == nullptr) {
        std::memcpy(octets, r.memoire.data() + de, n);
        return true;
    }
    auto* o = static_cast<char*>(octets);
    for (std::size_t fait = 0; fait < n;) {
        const ssize_t k = pread(fileno(r.f), o + fait, n - fait, static_cast<off_t>(de) + static_cast<off_t>(fait));
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) return false;
        fait += static_cast<std::size_t>(k);
    }
    return true;
}

void prepare_unites(unites_du_plan& u, int fichiers) {
    prepare_reserve(u.reserve, fichiers);
    u.n.assign(static_cast<std::size_t>(fichiers), 0);
}

void garde_unites(unites_du_plan& u, int rang, const unites_releve& une) {
    std::string octets;
    serialise_unites(une, octets);
    ajoute_a_reserve(u.reserve, rang, octets);
    u.n[static_cast<std::size_t>(rang)] = une.n;
}

bool lit_unites(const unites_du_plan& u, int rang, unites_releve& une) {
    une.lu = false;
    // One read for most records (a few hundred bytes), a second for a longer one.
    const reserve_releves& r = u.reserve;
    if (rang < 0 || static_cast<std::size_t>(rang) >= r.ou.size() || r.ou[static_cast<std::size_t>(rang)] < 0) return false;
    char tampon[4096];
    const auto d = static_cast<std::size_t>(std::min<int64_t>(sizeof tampon, r.fin - r.ou[static_cast<std::size_t>(rang)]));
    int32_t tailles[2];
    if (d < sizeof tailles || !lit_reserve(r, rang, 0, tampon, d)) return false;
    std::memcpy(tailles, tampon, sizeof tailles);
    if (!tailles_valides(tailles)) return false;
    une.valeurs.resize(static_cast<std::size_t>(tailles[0]));
    une.premieres.resize(static_cast<std::size_t>(tailles[1]));
    const std::size_t nv = une.valeurs.size() * sizeof une.valeurs[0], np = une.premieres.size() * sizeof(int16_t);
    if (sizeof tailles + nv + np <= d) {
        if (nv > 0) std::memcpy(une.valeurs.data(), tampon + sizeof tailles, nv);
        if (np > 0) std::memcpy(une.premieres.data(), tampon + sizeof tailles + nv, np);
    } else if (!lit_reserve(r, rang, sizeof tailles, une.valeurs.data(), nv) ||
               !lit_reserve(r, rang, static_cast<int64_t>(sizeof tailles + nv), une.premieres.data(), np)) {
        return false;
    }
    return compte_unites(une);
}

// ---------------------------------------------------------------- closed forms

namespace {

std::optional<double> fini(double v) { return std::isfinite(v) ? std::optional<double>(v) : std::nullopt; }

// The sample sizes at density m for each precision.
tailles_echantillon tailles_a(const resultats_plan& p, double m, bool& iwao_negative) {
    tailles_echantillon t;
    t.densite = m;
    iwao_negative = false;
    for (int k = 0; k < p.options.nb_precisions; ++k) {
        const auto i = static_cast<std::size_t>(k);
        const double d2 = p.options.precisions[i] * p.options.precisions[i];
        if (p.a && p.b) {
            t.taylor[i] = fini(*p.a * std::pow(m, *p.b - 2) / d2);
            if (t.taylor[i]) t.taylor_entier[i] = fini(std::ceil(*t.taylor[i]));
        }
        if (p.alpha && p.beta) {
            const double v = ((*p.alpha + 1) / m + *p.beta - 1) / d2;
            if (v > 0) {
                t.iwao[i] = fini(v);
                if (t.iwao[i]) t.iwao_entier[i] = fini(std::ceil(v));
            } else {
                iwao_negative = true;
            }
        }
    }
    return t;
}

}  // namespace

std::optional<double> ligne_green(const resultats_plan& p, int d, int n) {
    const auto i = static_cast<std::size_t>(d);
    if (!p.green_coefficient[i]) return std::nullopt;
    return fini(*p.green_coefficient[i] * std::pow(static_cast<double>(n), *p.green_exposant[i]));
}

std::optional<double> ligne_kuno(const resultats_plan& p, int d, int n) {
    const auto i = static_cast<std::size_t>(d);
    if (!p.kuno_depuis[i] || n < *p.kuno_depuis[i]) return std::nullopt;
    const double d2 = p.options.precisions[i] * p.options.precisions[i];
    return fini((*p.alpha + 1) / (d2 - (*p.beta - 1) / n));
}

std::optional<double> ligne_iwao(const resultats_plan& p, int n, bool haut) {
    if (!p.variance_iwao) return std::nullopt;
    const double e = t_iwao * std::sqrt(n * *p.variance_iwao);
    return fini(n * *p.options.seuil + (haut ? e : -e));
}

std::optional<double> ligne_wald(const resultats_plan& p, int n, bool haut) {
    if (!p.pente) return std::nullopt;
    return fini(*p.pente * n + (haut ? *p.h1 : *p.h0));
}

tailles_echantillon tailles_de(const resultats_plan& p, std::size_t k) {
    const std::optional<double>& m = p.densites[k];
    bool negative;
    return m ? tailles_a(p, *m, negative) : tailles_echantillon{};
}

namespace {

// A row: green[0..nd), kuno[0..nd), iwao, wald, each {oc, asn, precision}.
std::size_t figures_par_releve(const options_plan& o) { return 3 * (2 * static_cast<std::size_t>(o.nb_precisions) + 2); }

constexpr double aucune = std::numeric_limits<double>::quiet_NaN();

}  // namespace

void garde_comportement(resultats_plan& p, const comportement_releve& c) {
    std::vector<double> rangee;
    auto garde = [&](const comportement_plan& b) {
        for (const std::optional<double>& v : {b.oc, b.asn, b.precision}) rangee.push_back(v.value_or(aucune));
    };
    const auto nd = static_cast<std::size_t>(p.options.nb_precisions);
    for (std::size_t d = 0; d < nd; ++d) garde(c.green[d]);
    for (std::size_t d = 0; d < nd; ++d) garde(c.kuno[d]);
    garde(c.iwao);
    garde(c.wald);
    ajoute_a_reserve(p.figures_tirees, c.rang - 1,
                     std::string(reinterpret_cast<const char*>(rangee.data()), rangee.size() * sizeof(double)));
}

std::optional<comportement_releve> comportement_de(const resultats_plan& p, int rang) {
    std::vector<double> rangee(figures_par_releve(p.options));
    if (!lit_reserve(p.figures_tirees, rang - 1, 0, rangee.data(), rangee.size() * sizeof(double))) return std::nullopt;
    const double* v = rangee.data();
    auto lit = [&](comportement_plan& b) {
        for (std::optional<double>* x : {&b.oc, &b.asn, &b.precision}) {
            if (!std::isnan(*v)) *x = *v;
            ++v;
        }
    };
    comportement_releve c{};
    c.rang = rang;
    const auto nd = static_cast<std::size_t>(p.options.nb_precisions);
    for (std::size_t d = 0; d < nd; ++d) lit(c.green[d]);
    for (std::size_t d = 0; d < nd; ++d) lit(c.kuno[d]);
    lit(c.iwao);
    lit(c.wald);
    return c;
}

void calcule_plan(const ensemble_releves& e, const mesure_releve* mesures, const unites_du_plan& unites, int n,
                  const options_plan& o, resultats_plan& p, int processus) {
    p = resultats_plan{};
    p.options = o;
    const int nd = o.nb_precisions, max = o.max_unites;
    if (e.taylor.a && e.taylor.b) {
        p.a = e.taylor.a;
        p.b = e.taylor.b;
    } else {
        p.alertes |= alerte_plan_taylor;
    }
    if (e.iwao.alpha && e.iwao.beta) {
        p.alpha = e.iwao.alpha;
        p.beta = e.iwao.beta;
    } else {
        p.alertes |= alerte_plan_iwao;
    }

    // Sample sizes at each survey's mean, and at M.
    for (int i = 0; i < n; ++i) {
        if (!mesures[i].lu) continue;
        p.rangs.push_back(i + 1);
        const double m = mesures[i].moyenne;
        if (!(m > 0) || unites.n[static_cast<std::size_t>(i)] == 0) {
            ++p.moyennes_nulles;
            p.alertes |= alerte_plan_moyenne_nulle;
            p.densites.emplace_back();
            continue;
        }
        bool negative;
        tailles_a(p, m, negative);
        p.densites.emplace_back(m);
        if (negative) ++p.tailles_iwao_negatives;
    }
    if (o.seuil) {
        bool negative;
        p.au_seuil = tailles_a(p, *o.seuil, negative);
        if (negative) ++p.tailles_iwao_negatives;
    }
    if (p.tailles_iwao_negatives > 0) p.alertes |= alerte_plan_iwao_taille;

    // Green's and Kuno's stop lines.
    for (int k = 0; k < nd; ++k) {
        const auto i = static_cast<std::size_t>(k);
        const double d2 = o.precisions[i] * o.precisions[i];
        if (p.b) {
            if (*p.b >= 2) {
                p.alertes |= alerte_plan_green_b;
            } else {
                const double c = std::pow(d2 / *p.a, 1 / (*p.b - 2)), x = (*p.b - 1) / (*p.b - 2);
                const double au_bout = c * std::pow(static_cast<double>(max), x);
                if (std::isfinite(c) && c > 0 && std::isfinite(au_bout) && au_bout > 0) {
                    p.green_coefficient[i] = c;
                    p.green_exposant[i] = x;
                } else {
                    p.alertes |= alerte_plan_green_puissance;
                }
            }
        }
        if (p.beta) {
            // Defined once D² > (β − 1)/n, and from then on.
            int depuis = 1;
            while (depuis <= max && !(d2 > (*p.beta - 1) / depuis)) ++depuis;
            if (depuis <= max) p.kuno_depuis[i] = depuis;
            if (depuis > 1) p.alertes |= alerte_plan_kuno;
        }
    }

    // Iwao's classification around M.
    if (o.seuil && p.alpha) {
        const double M = *o.seuil, v = (*p.alpha + 1) * M + (*p.beta - 1) * M * M;
        if (v > 0 && std::isfinite(v))
            p.variance_iwao = v;
        else
            p.alertes |= alerte_plan_iwao_lignes;
    }

    // Wald's test, with Bliss and Owen's common k: the moment regression of
    // y′ = s² − m on x′ = m² − s²/n through the origin.
    if (o.m0) {
        double sxx = 0, sxy = 0;
        for (int i = 0; i < n; ++i) {
            const mesure_releve& m = mesures[i];
            const int64_t unites_i = unites.n[static_cast<std::size_t>(i)];
            if (!m.lu || !(m.moyenne > 0) || !m.avec_variance || unites_i == 0) continue;
            ++p.fichiers_k;
            const double x = m.moyenne * m.moyenne - m.variance / static_cast<double>(unites_i);
            const double y = m.variance - m.moyenne;
            sxx += x * x;
            sxy += x * y;
        }
        if (!(sxx > 0) || !std::isfinite(sxx)) {
            p.alertes |= alerte_plan_wald_x;
        } else if (const double inv = sxy / sxx; !(inv > 0) || !std::isfinite(inv)) {
            p.alertes |= alerte_plan_wald_k;
            p.inverse_k = fini(inv);
        } else {
            p.inverse_k = inv;
            const double k = 1 / inv, p0 = *o.m0 * inv, p1 = *o.m1 * inv;
            // ln(p1 q0 / (p0 q1)) and ln(q1/q0) through log1p: for a large k, q is close to 1.
            const double lq = std::log1p(p1) - std::log1p(p0), l = std::log(*o.m1 / *o.m0) - lq;
            const double pente = k * lq / l, h1 = std::log((1 - o.risque_b) / o.risque_a) / l,
                         h0 = std::log(o.risque_b / (1 - o.risque_a)) / l;
            if (std::isfinite(k) && std::isfinite(pente) && std::isfinite(h0) && std::isfinite(h1) && l > 0) {
                p.k = k;
                p.pente = pente;
                p.h0 = h0;
                p.h1 = h1;
            } else {
                p.alertes |= alerte_plan_wald_k;
            }
        }
    }

    unites_releve u;
    for (int i = 0; i < n && static_cast<int>(p.totaux_courants.size()) < releves_dessines_max; ++i) {
        if (!mesures[i].lu || !lit_unites(unites, i, u) || u.premieres.empty()) continue;
        std::vector<int64_t> t;
        int64_t s = 0;
        for (int16_t x : u.premieres) t.push_back(s += x);
        p.totaux_courants.push_back(std::move(t));
    }

    prepare_reserve(p.figures_tirees, n);
    reechantillonne(unites, n, p, processus);
    termine_reserve(p.figures_tirees);
}

// ---------------------------------------------------------------- resampling

namespace {

// Every plan as two integer bounds a number of units: T_n ≤ bas[n] decides
// "under" (decision plans), T_n ≥ haut[n] stops (estimation plans) or
// decides "over". T_n is a whole number, so the lines' strict and non-strict
// comparisons become whole bounds once, outside the runs.
enum class sorte_plan { green, kuno, iwao, wald };
struct plan_tire {
    sorte_plan sorte;
    int d;
    double seuil_final;  // decision plans at the maximum: the mean against it
};

// T_n fits 32 bits: at most 10,000 units of at most 32,767.
static_assert(static_cast<int64_t>(unites_plan_max) * (releve_valeurs - 1) < INT32_MAX / 2);
constexpr int32_t jamais_haut = INT32_MAX / 2, jamais_bas = -1, toujours_bas = INT32_MAX;

int32_t borne_entiere(double v) {
    return v >= jamais_haut ? jamais_haut : v <= jamais_bas ? jamais_bas : static_cast<int32_t>(v);
}

// Four units' bounds at once: the scans compare a block of running
// totals with a block of each bound (vector instructions where there are).
using bloc4 = int32_t __attribute__((vector_size(16)));
constexpr int bloc = 4;

bloc4 charge(const int32_t* p) {
    bloc4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

bool aucun(bloc4 v) {
    uint64_t m[2];
    std::memcpy(m, &v, sizeof m);
    return (m[0] | m[1]) == 0;
}

// Uniform draws on 0..n − 1 from 32 bits each, two from each output
// (Lemire's multiply and reject, as the permutations draw). On 32 bits a
// rejection is so rare that its branch costs nothing; on 16, it was one
// draw in twelve for a whole grid, each a mispredicted branch.
struct tirages32 {
    generateur g;
    uint64_t reserve = 0;
    bool moitie = false;
    uint32_t trente_deux() {
        moitie = !moitie;
        if (moitie) {
            reserve = suivant(g);
            return static_cast<uint32_t>(reserve);
        }
        return static_cast<uint32_t>(reserve >> 32);
    }
    // seuil = 2³² mod n, once a survey: a division a draw would cost more than the draw.
    uint32_t borne(uint32_t n, uint32_t seuil) {
        uint64_t m = static_cast<uint64_t>(trente_deux()) * n;
        while (static_cast<uint32_t>(m) < seuil) m = static_cast<uint64_t>(trente_deux()) * n;
        return static_cast<uint32_t>(m >> 32);
    }
};

// A survey's units, their values sorted, and the bound of the draws'
// rejection (2³² mod the units), once a survey.
struct unites_tirees {
    const int16_t* valeurs;
    uint32_t taille, seuil;
};

unites_tirees prepare_tirage(const std::vector<int16_t>& valeurs) {
    const auto taille = static_cast<uint32_t>(valeurs.size());
    return {valeurs.data(), taille, static_cast<uint32_t>((uint64_t{1} << 32) % taille)};
}

// Units de + 1 to a of one run, their running totals and sums of squares.
// The generator is copied in and out so that it stays in registers.
void tire_unites(tirages32& tirages, const unites_tirees& u, int32_t* T, int64_t* Q, int de, int a) {
    tirages32 t = tirages;
    int32_t total = T[de];
    int64_t carres = Q[de];
    for (int k = de; k < a; ++k) {
        const uint32_t i = t.borne(u.taille, u.seuil);
        const int32_t v = u.valeurs[i];
        T[k + 1] = total += v;
        Q[k + 1] = carres += static_cast<int64_t>(v) * v;
    }
    tirages = t;
}

}  // namespace

void resample_plan(const unites_releve* unites, int debut, int fin, resultats_plan& p,
                   std::vector<comportement_releve>& vers) {
    const options_plan& o = p.options;
    const int max = o.max_unites;
    std::vector<plan_tire> plans;
    for (int d = 0; d < o.nb_precisions; ++d)
        if (p.green_coefficient[static_cast<std::size_t>(d)]) plans.push_back({sorte_plan::green, d, 0});
    for (int d = 0; d < o.nb_precisions; ++d)
        if (p.kuno_depuis[static_cast<std::size_t>(d)]) plans.push_back({sorte_plan::kuno, d, 0});
    if (p.variance_iwao) plans.push_back({sorte_plan::iwao, 0, *o.seuil});
    if (p.pente) plans.push_back({sorte_plan::wald, 0, *p.pente});
    const auto np = plans.size();
    // bas and haut for n = 0..max, a row a plan, and past max a block of
    // "stop" (toujours_bas) so that a scan ends at max at the latest.
    const auto longueur = static_cast<std::size_t>(max) + 1 + bloc;
    std::vector<std::vector<int32_t>> bas_plan(np, std::vector<int32_t>(longueur, jamais_bas)),
        haut_plan(np, std::vector<int32_t>(longueur, jamais_haut)), arret_plan(np);
    for (std::size_t j = 0; j < np; ++j) {
        std::vector<int32_t>& bas = bas_plan[j];
        std::vector<int32_t>& haut = haut_plan[j];
        const plan_tire& pl = plans[j];
        for (int n = unites_plan_min; n <= max; ++n) {
            const auto c = static_cast<std::size_t>(n);
            std::optional<double> h, b;
            switch (pl.sorte) {
                case sorte_plan::green: h = ligne_green(p, pl.d, n); break;
                case sorte_plan::kuno: h = ligne_kuno(p, pl.d, n); break;
                case sorte_plan::iwao:
                    // Over when T > upper, under when T < lower.
                    h = ligne_iwao(p, n, true);
                    b = ligne_iwao(p, n, false);
                    if (h) haut[c] = borne_entiere(std::floor(*h) + 1);
                    if (b) bas[c] = borne_entiere(std::ceil(*b) - 1);
                    continue;
                case sorte_plan::wald:
                    // Decided once T leaves the open band between the lines.
                    h = ligne_wald(p, n, true);
                    b = ligne_wald(p, n, false);
                    break;
            }
            // Stop (or over) when T ≥ the line; under when T ≤ the lower one.
            if (h) haut[c] = borne_entiere(std::ceil(*h));
            if (b) bas[c] = borne_entiere(std::floor(*b));
        }
        arret_plan[j] = bas;
        for (std::size_t c = static_cast<std::size_t>(max); c < longueur; ++c) arret_plan[j][c] = toujours_bas;
    }

    // Each plan scans its own bounds along one run's running totals, drawn
    // as far as some plan needs them (to the end of its block).
    std::vector<int16_t> valeurs;
    std::vector<int32_t> totaux(longueur);
    std::vector<int64_t> carres(longueur);
    std::vector<int64_t> somme_n(np), sous(np);
    // Each run's (nΣx² − T²)/(n − 1) and T at an estimation plan's stop, a
    // row a plan: their SE/m is taken after the runs, where the square
    // roots and divisions overlap instead of waiting for each other.
    std::vector<std::array<double, tirages_plan>> variances(np), totaux_arret(np);
    for (int i = debut; i < fin; ++i) {
        const unites_releve& u = unites[i - debut];
        if (!u.lu) continue;
        comportement_releve cr{};
        cr.rang = i + 1;
        if (u.n > 0 && np > 0) {
            valeurs.clear();
            for (const auto& [v, e] : u.valeurs)
                valeurs.insert(valeurs.end(), static_cast<std::size_t>(e), static_cast<int16_t>(v));
            tirages32 t;
            uint64_t x = graine_fichier(o.graine, i + 1) ^ 0x706c616e2d746972ull;
            amorce(t.g, splitmix64(x));
            const unites_tirees u_tirage = prepare_tirage(valeurs);
            std::fill(somme_n.begin(), somme_n.end(), 0);
            std::fill(sous.begin(), sous.end(), 0);
            int32_t* T = totaux.data();
            int64_t* Q = carres.data();
            for (int run = 0; run < tirages_plan; ++run) {
                int tires = 0;
                auto tire_jusqua = [&](int n) {
                    n = std::min(n, max);
                    if (tires < n) tire_unites(t, u_tirage, T, Q, tires, n);
                    tires = std::max(tires, n);
                };
                for (std::size_t j = 0; j < np; ++j) {
                    const int32_t* b = arret_plan[j].data();
                    const int32_t* h = haut_plan[j].data();
                    int n = unites_plan_min;
                    for (;; n += bloc) {
                        // Drawn by 16 ahead, so that the totals are in memory by the time a scan
                        // reads them as a block (a block read just after its four stores stalls).
                        if (tires < n + bloc - 1) tire_jusqua(tires + 16);
                        const bloc4 tn = charge(T + n);
                        const bloc4 arrete = (tn <= charge(b + n)) | (tn >= charge(h + n));
                        if (aucun(arrete)) continue;
                        int k = 0;
                        while (arrete[k] == 0) ++k;
                        n += k;
                        break;
                    }
                    somme_n[j] += n;
                    const int32_t* vrai_bas = bas_plan[j].data();
                    const bool decision = plans[j].sorte == sorte_plan::iwao || plans[j].sorte == sorte_plan::wald;
                    if (!decision) {
                        const int64_t tn = T[n];
                        variances[j][static_cast<std::size_t>(run)] = static_cast<double>(n * Q[n] - tn * tn) / (n - 1);
                        totaux_arret[j][static_cast<std::size_t>(run)] = static_cast<double>(tn);
                    } else if (T[n] <= vrai_bas[n] ||
                               (T[n] < h[n] && static_cast<double>(T[n]) < plans[j].seuil_final * n)) {
                        // Under the lower line, or at the maximum undecided with its mean under the threshold.
                        ++sous[j];
                    }
                }
            }
            for (std::size_t j = 0; j < np; ++j) {
                comportement_plan c;
                c.asn = static_cast<double>(somme_n[j]) / tirages_plan;
                const bool decision = plans[j].sorte == sorte_plan::iwao || plans[j].sorte == sorte_plan::wald;
                if (decision) c.oc = static_cast<double>(sous[j]) / tirages_plan;
                if (!decision) {
                    // SE/m of the units drawn, √((nΣx² − T²)/(n − 1))/T, a run that stopped with T = 0 left out.
                    double somme = 0;
                    int comptes = 0;
                    for (std::size_t r = 0; r < tirages_plan; ++r)
                        if (totaux_arret[j][r] > 0) {
                            somme += std::sqrt(variances[j][r]) / totaux_arret[j][r];
                            ++comptes;
                        }
                    if (comptes > 0) c.precision = somme / comptes;
                }
                const auto d = static_cast<std::size_t>(plans[j].d);
                switch (plans[j].sorte) {
                    case sorte_plan::green: cr.green[d] = c; break;
                    case sorte_plan::kuno: cr.kuno[d] = c; break;
                    case sorte_plan::iwao: cr.iwao = c; break;
                    case sorte_plan::wald: cr.wald = c; break;
                }
            }
        }
        vers.push_back(cr);
    }
}

// ---------------------------------------------------------------- processes

static_assert(std::is_trivially_copyable_v<comportement_releve>);

namespace {

// The runs of surveys debut..fin − 1 by slices, each slice's figures given
// to `garde`: what is held at once stays a slice's, whatever the surveys.
template <typename F>
void resample_par_tranches(const unites_du_plan& unites, int debut, int fin, resultats_plan& p, F garde) {
    constexpr int tranche = 64;
    std::vector<comportement_releve> v;
    std::vector<unites_releve> lues(tranche);
    for (int d = debut; d < fin; d += tranche) {
        const int a = std::min(fin, d + tranche);
        // A survey whose record cannot be read back is left out, as one never
        // read: lit_unites leaves it not `lu`.
        for (int i = d; i < a; ++i) (void)lit_unites(unites, i, lues[static_cast<std::size_t>(i - d)]);
        v.clear();
        resample_plan(lues.data(), d, a, p, v);
        for (const comportement_releve& c : v) garde(c);
    }
}

}  // namespace

void reechantillonne(const unites_du_plan& unites, int n, resultats_plan& p, int processus) {
    processus = std::clamp(processus, 1, std::max(1, n));
    auto garde = [&p](const comportement_releve& c) { garde_comportement(p, c); };
    if (processus == 1) {
        resample_par_tranches(unites, 0, n, p, garde);
        return;
    }
    struct part {
        int debut, fin;
        pid_t pid;
        std::FILE* f;
    };
    std::vector<part> parts(static_cast<std::size_t>(processus));
    std::fflush(nullptr);
    for (int k = 0; k < processus; ++k) {
        part& q = parts[static_cast<std::size_t>(k)];
        q.debut = static_cast<int>(static_cast<long>(n) * k / processus);
        q.fin = static_cast<int>(static_cast<long>(n) * (k + 1) / processus);
        q.f = flux_temporaire();
        q.pid = q.f != nullptr ? fork() : -1;
        if (q.pid == 0) {
            bool ecrit = true;
            resample_par_tranches(unites, q.debut, q.fin, p, [&](const comportement_releve& c) {
                ecrit = ecrit && std::fwrite(&c, sizeof c, 1, q.f) == 1;
            });
            _exit(ecrit && std::fflush(q.f) == 0 ? 0 : 1);
        }
    }
    // Each share in the files' order; one whose process failed, or whose
    // file does not hold whole figures for at most its surveys, is drawn here.
    for (part& q : parts) {
        bool lu = false;
        if (q.pid > 0) {
            int statut = 0;
            while (waitpid(q.pid, &statut, 0) < 0 && errno == EINTR) {
            }
            std::rewind(q.f);
            if (WIFEXITED(statut) && WEXITSTATUS(statut) == 0) {
                comportement_releve c;
                int nb = 0;
                std::size_t n_lu;
                while ((n_lu = std::fread(&c, 1, sizeof c, q.f)) == sizeof c && nb < q.fin - q.debut) {
                    garde_comportement(p, c);
                    ++nb;
                }
                lu = n_lu == 0 && std::feof(q.f) != 0;
            }
        }
        if (q.f != nullptr) std::fclose(q.f);
        // What a failed share gave already is drawn again: its records replace those.
        if (!lu) resample_par_tranches(unites, q.debut, q.fin, p, garde);
    }
}

// ---------------------------------------------------------------- words

const char* texte_alerte_plan(alerte_plan a) {
    switch (a) {
        case alerte_plan_taylor:
            return "moins de 3 relevés avec m > 0 et s² > 0 : tailles de Taylor et ligne de Green non calculables";
        case alerte_plan_iwao:
            return "moins de 3 relevés avec m > 0 : tailles d'Iwao, ligne de Kuno et classification d'Iwao non calculables";
        case alerte_plan_green_b: return "b ≥ 2 : ligne d'arrêt de Green non calculable";
        case alerte_plan_green_puissance:
            return "b si proche de 2 que la puissance déborde : ligne d'arrêt de Green non calculable";
        case alerte_plan_iwao_taille:
            return "(α + 1)/m + β − 1 ≤ 0 : taille d'échantillon d'Iwao non calculable à cette densité";
        case alerte_plan_iwao_lignes:
            return "(α + 1)M + (β − 1)M² ≤ 0 : lignes de classification d'Iwao non calculables";
        case alerte_plan_kuno: return "D² ≤ (β − 1)/n : ligne d'arrêt de Kuno non calculable à ces n";
        case alerte_plan_wald_x: return "Σx′² = 0 : k commun de Bliss et Owen, donc test de Wald, non calculable";
        case alerte_plan_wald_k: return "1/k commun ≤ 0 : test de Wald non calculable";
        case alerte_plan_moyenne_nulle: return "moyenne nulle (ou aucun cercle) : taille d'échantillon non calculable";
    }
    return "";
}
