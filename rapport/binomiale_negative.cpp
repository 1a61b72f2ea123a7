// The negative binomial k by maximum likelihood, and its profile
// likelihood interval. With the mean estimated by m (its estimate
// whatever k), the log-likelihood in k is, with A_j = #{x > j}:
//   ln L(k) = Σ_j A_j ln(k + j) + n k ln(k/(k + m)) + N ln(m/(k + m)) − Σ ln x!
// and its derivative Σ_j A_j/(k + j) − n ln(1 + m/k) falls from +∞ to a
// limit of 0 at infinity, crossing 0 once exactly when Σ(x − m)²/n > m.
#include <cmath>

#include "rapport/statistiques.h"

namespace {

constexpr double demi_khi2_95 = 1.920729410347062;  // χ²₁ at 0,95, halved
constexpr double k_le_plus_grand = 1e10;             // past it, k runs off to infinity

int64_t au_dessus[releve_valeurs];  // A_j

struct vraisemblance {
    int plus_grand;
    double n, total, m, constante;  // constante: −Σ ln x!

    double log_l(double k) const {
        double s = 0;
        for (int j = 0; j < plus_grand; ++j) s += static_cast<double>(au_dessus[j]) * std::log(k + j);
        return s - n * k * std::log1p(m / k) + total * (std::log(m) - std::log(k + m)) + constante;
    }
    // Near the Poisson limit both of its terms grow like N/k while their
    // difference falls like 1/k²: written as n(u − ln(1 + u)) less
    // Σ A_j j/(k(k + j)), u = m/k, it keeps its digits.
    double score(double k) const {
        // Compensated: tens of thousands of terms for large counts.
        double s = 0, reste = 0;
        for (int j = 1; j < plus_grand; ++j) {
            const double y = static_cast<double>(au_dessus[j]) * j / (k + j) - reste, t = s + y;
            reste = (t - s) - y;
            s = t;
        }
        return n * u_moins_log1p(m / k) - s / k;
    }
    static double u_moins_log1p(double u) {
        if (u > 0.1) return u - std::log1p(u);
        double terme = -u, somme = 0;  // Σ_{i ≥ 2} (−u)^i / i
        for (int i = 2; i <= 24; ++i) {
            terme *= -u;
            somme += terme / i;
        }
        return somme;
    }
    // −∂score/∂k, for Newton's steps.
    double courbure(double k) const {
        double s = 0;
        for (int j = 0; j < plus_grand; ++j) s += static_cast<double>(au_dessus[j]) / ((k + j) * (k + j));
        return s - n * m / (k * (k + m));
    }
    double limite_poisson() const { return total * std::log(m) - n * m + constante; }
    // ln L(k) − ln L(k̂), term by term: each difference of logarithms as
    // the log1p of a ratio, so that tables of large counts, whose ln L is
    // a huge sum, keep every digit of the few units it falls by.
    double ecart(double k, double k_max) const {
        const double d = k - k_max;
        double s = 0;
        for (int j = 0; j < plus_grand; ++j) s += static_cast<double>(au_dessus[j]) * std::log1p(d / (k_max + j));
        return s - n * (k * std::log1p(m / k) - k_max * std::log1p(m / k_max)) - total * std::log1p(d / (k_max + m));
    }
};

// Root of f on u = ln k in [a, b] (f(a) and f(b) of opposite signs), by
// Newton's steps kept inside the bracket, halving when a step leaves it.
template <typename F, typename D>
double racine(F f, D derivee, double a, double b) {
    double fa = f(a);
    double u = 0.5 * (a + b);
    for (int i = 0; i < 200; ++i) {
        const double fu = f(u);
        if (fu == 0) return u;
        if ((fu > 0) == (fa > 0)) {
            a = u;
            fa = fu;
        } else {
            b = u;
        }
        const double d = derivee(u);
        double suivant = d != 0 ? u - fu / d : 0.5 * (a + b);
        if (!(suivant > a && suivant < b)) suivant = 0.5 * (a + b);
        if (std::fabs(suivant - u) <= 1e-14 * std::fmax(1.0, std::fabs(u)) || b - a <= 1e-14) return suivant;
        u = suivant;
    }
    return u;
}

}  // namespace

void k_maximum_vraisemblance(const int32_t* effectifs, int plus_grand, statistiques_fixes& s) {
    if (!s.moyenne || !s.variance || s.total <= 0 || s.n < 2) return;
    const double n = static_cast<double>(s.n), m = *s.moyenne;
    // Over-dispersed on the likelihood's own terms: Σ(x − m)²/n > m.
    if (!(*s.variance * (n - 1) / n > m)) return;
    vraisemblance v{plus_grand, n, static_cast<double>(s.total), m, 0};
    int64_t au_dela = 0;
    for (int j = plus_grand; j >= 1; --j) {
        au_dela += effectifs[j];
        au_dessus[j - 1] = au_dela;
        v.constante -= effectifs[j] * std::lgamma(j + 1.0);
    }
    // Bracket the root in ln k: from the moment estimate outwards.
    const double depart = s.k_binomiale && *s.k_binomiale > 0 ? *s.k_binomiale : 1.0;
    double bas = std::log(depart), haut = bas;
    while (v.score(std::exp(bas)) <= 0 && bas > -50) bas -= 2;
    while (v.score(std::exp(haut)) > 0) {
        haut += 2;
        if (std::exp(haut) > k_le_plus_grand) return;  // the estimate runs off
    }
    if (haut == bas) haut = bas + 2;
    auto score_u = [&](double u) { return v.score(std::exp(u)); };
    auto derivee_score_u = [&](double u) {
        const double k = std::exp(u);
        return -k * v.courbure(k);
    };
    const double u = racine(score_u, derivee_score_u, bas, haut);
    const double k = std::exp(u);
    if (!std::isfinite(k) || k > k_le_plus_grand) return;
    const double maximum = v.log_l(k);
    s.k_vraisemblance = k;
    s.log_vraisemblance = maximum;

    const double cible = maximum - demi_khi2_95;
    auto ecart_u = [&](double w) { return v.ecart(std::exp(w), k) + demi_khi2_95; };
    auto derivee_ecart_u = [&](double w) {
        const double x = std::exp(w);
        return x * v.score(x);
    };
    double a = u - 1;
    while (ecart_u(a) > 0 && a > -700) a -= 2;
    if (ecart_u(a) <= 0) s.k_bas = std::exp(racine(ecart_u, derivee_ecart_u, a, u));
    if (v.limite_poisson() >= cible) {
        s.k_haut_infini = true;
        return;
    }
    double b = u + 1;
    while (ecart_u(b) > 0 && b < 700) b += 2;
    if (ecart_u(b) <= 0) s.k_haut = std::exp(racine(ecart_u, derivee_ecart_u, u, b));
    else s.k_haut_infini = true;
}
