#include "rapport/statistiques.h"

#include <algorithm>
#include <boost/math/distributions/chi_squared.hpp>
#include <boost/math/special_functions/beta.hpp>
#include <boost/math/special_functions/gamma.hpp>
#include <cmath>

#include "rapport/sans_exception.h"

namespace {

using loi_khi2 = boost::math::chi_squared_distribution<double, sans_exception>;

constexpr double attendu_min = 5.0;  // the fit's classes are pooled up to it
constexpr double seuil = 0.05;       // of the verdict, split between both tails

// Pools the classes of a fit from the smallest count up: a class closes
// once its expected number reaches attendu_min; what is left at the end
// joins the last class closed. Returns the number of classes.
int regroupe(const int32_t* effectifs, int plus_grand, const double* attendus, classe_poisson* classes) {
    int n = 0;
    int debut = 0;
    int64_t observe = 0;
    double attendu = 0;
    for (int v = 0; v <= plus_grand; ++v) {
        observe += effectifs[v];
        attendu += attendus[v];
        const bool derniere = v == plus_grand;
        if (attendu >= attendu_min || derniere) {
            classe_poisson c{debut, derniere ? -1 : v, observe, attendu};
            if (attendu < attendu_min && n > 0) {
                classe_poisson& precedente = classes[n - 1];
                precedente.fin = -1;
                precedente.observe += observe;
                precedente.attendu += attendu;
            } else {
                classes[n++] = c;
            }
            debut = v + 1;
            observe = 0;
            attendu = 0;
        }
    }
    return n;
}

// Where a fit of the counts goes: its expected numbers (all but the last
// filled), its pooled classes and its test.
struct ajustement {
    double* attendus;
    classe_poisson* classes;
    int& n_classes;
    int& ddl;
    std::optional<double>&khi2, &p;
};

// The last expected number from the tail's probability `queue` (what the
// others leave when it cannot be had), the classes pooled, and Pearson's
// χ² on classes − 1 − `estimes` degrees. False with fewer than one.
bool teste(const int32_t* effectifs, int plus_grand, double n, double somme, double queue, int estimes,
           const ajustement& a) {
    if (!std::isfinite(queue)) queue = std::max(0.0, 1 - somme / n);
    a.attendus[plus_grand] = n * queue;
    a.n_classes = regroupe(effectifs, plus_grand, a.attendus, a.classes);
    a.ddl = a.n_classes - 1 - estimes;
    if (a.ddl < 1) return false;
    double khi2 = 0;
    for (int i = 0; i < a.n_classes; ++i) {
        const double ecart = static_cast<double>(a.classes[i].observe) - a.classes[i].attendu;
        khi2 += ecart * ecart / a.classes[i].attendu;
    }
    a.khi2 = khi2;
    a.p = cdf(complement(loi_khi2(a.ddl), khi2));
    return true;
}

void ajuste_poisson(const int32_t* effectifs, statistiques& s) {
    const double m = *s.moyenne, log_m = std::log(m);
    const auto n = static_cast<double>(s.n);
    // P(X = v) in logarithms, which neither overflow nor underflow to a NaN.
    double somme = 0;
    for (int v = 0; v < s.plus_grand; ++v) {
        const double e = n * std::exp(-m + v * log_m - std::lgamma(v + 1.0));
        s.attendus[static_cast<std::size_t>(v)] = e;
        somme += e;
    }
    // The last count takes the whole tail, P(X ≥ H) = P(H, m), so that the
    // expected numbers add up to n; the mean is estimated from the counts.
    const double queue =
        s.plus_grand == 0 ? 1 : boost::math::gamma_p(static_cast<double>(s.plus_grand), m, sans_exception());
    ajustement a{s.attendus.data(), s.classes_poisson.data(), s.classes, s.ddl_poisson, s.khi2_poisson, s.p_poisson};
    if (!teste(effectifs, s.plus_grand, n, somme, queue, 1, a)) s.alertes |= alerte_poisson_classes;
}

// P(X = v) = Γ(k + v)/(Γ(k) v!) (k/(k + m))^k (m/(k + m))^v, in
// logarithms; the last count takes the whole tail, P(X ≥ H) = I_q(H, k)
// with q = m/(k + m), so that the expected numbers add up to n.
void ajuste_binomiale(const int32_t* effectifs, statistiques& s) {
    const double m = *s.moyenne, k = *s.k_vraisemblance, n = static_cast<double>(s.n);
    const double log_p = std::log(k / (k + m)), log_q = std::log(m / (k + m)), lg_k = std::lgamma(k);
    double somme = 0;
    for (int v = 0; v < s.plus_grand; ++v) {
        const double e = n * std::exp(std::lgamma(k + v) - lg_k - std::lgamma(v + 1.0) + k * log_p + v * log_q);
        s.attendus_binomiale[static_cast<std::size_t>(v)] = e;
        somme += e;
    }
    const double queue =
        s.plus_grand == 0 ? 1
                          : boost::math::ibeta(static_cast<double>(s.plus_grand), k, m / (k + m), sans_exception());
    ajustement a{s.attendus_binomiale.data(), s.classes_binomiale_ajustees.data(), s.classes_binomiale,
                 s.ddl_binomiale, s.khi2_binomiale, s.p_binomiale};
    if (!teste(effectifs, s.plus_grand, n, somme, queue, 2, a)) s.remarques |= remarque_binomiale_classes;  // m and k
}

// Standardized Morisita index of Smith-Gill: Id rescaled to −1..1, with
// ±0.5 at the 2.5 % and 97.5 % limits of the chi-square.
void morisita_standardise(statistiques& s) {
    const double id = *s.morisita, n = static_cast<double>(s.n), total = static_cast<double>(s.total);
    const double mu = (*s.khi2_bas - n + total) / (total - 1);
    const double mc = (*s.khi2_haut - n + total) / (total - 1);
    s.morisita_uniforme = mu;
    s.morisita_agrege = mc;
    if (id >= mc && mc > 1) {
        if (n - mc > 0) s.morisita_standardise = 0.5 + 0.5 * (id - mc) / (n - mc);
    } else if (mc > id && id >= 1) {
        s.morisita_standardise = 0.5 * (id - 1) / (mc - 1);
    } else if (1 > id && id > mu) {
        s.morisita_standardise = -0.5 * (id - 1) / (mu - 1);
    } else if (1 > mu && mu > id) {
        s.morisita_standardise = -0.5 + 0.5 * (id - mu) / mu;
    } else if (id == mu && mu < 1) {  // on the limit itself
        s.morisita_standardise = -0.5;
    }
}

}  // namespace

void calcule_statistiques(const int32_t* effectifs, int plus_grand, statistiques& s) {
    // Of the tables, only the slots in use are written and read.
    static_cast<statistiques_fixes&>(s) = statistiques_fixes{};
    s.plus_grand = plus_grand;
    for (int v = 0; v <= plus_grand; ++v) {
        const int64_t f = effectifs[v];
        s.n += f;
        s.total += f * v;
        s.somme_carres += f * v * v;
    }
    if (s.n == 0) {
        s.alertes = alerte_aucun_cercle;
        return;
    }
    const int64_t n = s.n, total = s.total;
    const double m = static_cast<double>(total) / static_cast<double>(n);
    s.moyenne = m;
    s.ddl = static_cast<int>(n - 1);
    if (n == 1) s.alertes |= alerte_un_cercle;
    if (total == 0) s.alertes |= alerte_moyenne_nulle;
    if (total <= 1) s.alertes |= alerte_moins_de_deux_objets;

    // (n − 1)s² = Σx² − N²/n; n(n − 1)s² in integers, exact (n ≤ 20000,
    // counts below 32768).
    const int64_t ecarts_n = n * s.somme_carres - total * total;
    if (n > 1) {
        s.variance = static_cast<double>(ecarts_n) / static_cast<double>(n * (n - 1));
        // s² = m exactly when n(Σx² − N²/n) equals N(n − 1).
        if (ecarts_n == total * (n - 1)) s.alertes |= alerte_variance_egale_moyenne;
    }
    if (total > 1) {
        s.morisita = static_cast<double>(n) * static_cast<double>(s.somme_carres - total) /
                     static_cast<double>(total * total - total);
        // Id(N − 1) + n − N = (nΣx² − N²)/N: the dispersion's chi-square, from
        // the same integers; on 0 degrees (one circle) it is no test.
        if (n > 1) s.khi2_morisita = static_cast<double>(ecarts_n) / static_cast<double>(total);
    }
    if (n > 1) {
        const loi_khi2 loi(static_cast<double>(n - 1));
        // Surveys of one layout share their degrees of freedom: the limits
        // of the last ones serve again.
        static int64_t ddl_limites = -1;
        static double bas = 0, haut = 0;
        if (ddl_limites != n - 1) {
            bas = quantile(loi, seuil / 2);
            haut = quantile(loi, 1 - seuil / 2);
            ddl_limites = n - 1;
        }
        s.khi2_bas = bas;
        s.khi2_haut = haut;
        if (s.khi2_morisita) {
            s.p_morisita = cdf(complement(loi, std::max(0.0, *s.khi2_morisita)));
            morisita_standardise(s);
        }
        if (total > 0) {
            const double id = *s.variance / m;
            s.indice_dispersion = id;
            // Σ(x − m)²/m, from the integers.
            const double khi2 = static_cast<double>(ecarts_n) / static_cast<double>(total);
            s.khi2_dispersion = khi2;
            s.p_agregee = cdf(complement(loi, khi2));
            s.p_reguliere = cdf(loi, khi2);
            s.taille_agregats = id - 1;
            s.encombrement = m + id - 1;
            s.agregation = *s.encombrement / m;
            if (total > 1) s.green = (id - 1) / static_cast<double>(total - 1);
            if (!(s.alertes & alerte_variance_egale_moyenne)) s.k_binomiale = m * m / (*s.variance - m);
            s.conclusion = *s.p_agregee < seuil / 2     ? verdict::agregee
                           : *s.p_reguliere < seuil / 2 ? verdict::reguliere
                                                        : verdict::aleatoire;
        }
    }
    if (total > 0) ajuste_poisson(effectifs, s);
    // s²/m near 1 does not make the counts Poisson: their own fit may say otherwise.
    if (s.conclusion == verdict::aleatoire && s.p_poisson && *s.p_poisson < seuil)
        s.conclusion = verdict::non_poissonnienne;
    k_maximum_vraisemblance(effectifs, plus_grand, s);
    if (s.k_binomiale && *s.k_binomiale < 0) s.remarques |= remarque_sous_dispersion;
    if (s.variance && total > 0 && !s.k_vraisemblance)
        s.remarques |= s.variance && *s.variance * (static_cast<double>(n) - 1) / static_cast<double>(n) > m
                           ? remarque_k_infini
                           : remarque_k_non_estime;
    if (s.k_vraisemblance && std::isfinite(*s.k_vraisemblance)) ajuste_binomiale(effectifs, s);
    for (auto* v : {&s.moyenne, &s.variance, &s.indice_dispersion, &s.khi2_dispersion, &s.p_agregee,
                    &s.p_reguliere, &s.taille_agregats, &s.green, &s.encombrement, &s.agregation, &s.morisita,
                    &s.khi2_morisita, &s.p_morisita, &s.khi2_bas, &s.khi2_haut, &s.morisita_uniforme,
                    &s.morisita_agrege, &s.morisita_standardise, &s.k_binomiale, &s.khi2_poisson, &s.p_poisson,
                    &s.k_vraisemblance, &s.log_vraisemblance, &s.k_bas, &s.k_haut, &s.khi2_binomiale, &s.p_binomiale})
        if (*v && !std::isfinite(**v)) v->reset();
    // One object tells nothing of how objects spread.
    if (!s.p_agregee || !s.p_reguliere || total <= 1) s.conclusion = verdict::indetermine;
}
