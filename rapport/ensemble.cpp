// The fits across surveys: Taylor's power law and Iwao's regression,
// by least squares over the files that can enter each.
#include <boost/math/distributions/students_t.hpp>
#include <cmath>

#include "rapport/sans_exception.h"
#include "rapport/statistiques.h"

namespace {

constexpr int fichiers_min = 3;

// Sums about the means (Welford's updates), which keep their digits
// when the files' figures are close.
struct droite {
    int n = 0;
    double mx = 0, my = 0, vx = 0, vy = 0, cxy = 0;
    void ajoute(double x, double y) {
        ++n;
        const double dx = x - mx, dy = y - my;
        mx += dx / n;
        my += dy / n;
        vx += dx * (x - mx);
        vy += dy * (y - my);
        cxy += dx * (y - my);
    }
};

// Slope, intercept, r² and the slope's standard error; false when x does not vary.
bool moindres_carres(const droite& d, double& pente, double& origine, double& r2, double& erreur_pente) {
    if (!(d.vx > 0)) return false;
    pente = d.cxy / d.vx;
    origine = d.my - pente * d.mx;
    r2 = d.vy > 0 ? d.cxy * d.cxy / (d.vx * d.vy) : 1;
    const double residus = std::fmax(0.0, d.vy - pente * d.cxy);
    erreur_pente = std::sqrt(residus / (d.n - 2) / d.vx);
    return std::isfinite(pente) && std::isfinite(origine);
}

}  // namespace

void ajuste_releves(const mesure_releve* m, int n, ensemble_releves& e) {
    e = ensemble_releves{};
    droite taylor, iwao;
    int unite = -1;
    for (int i = 0; i < n; ++i) {
        if (!m[i].lu) continue;
        ++e.fichiers;
        if (!(m[i].moyenne > 0) || !m[i].avec_variance) continue;
        if (unite >= 0 && m[i].unite != unite) e.unites_melangees = true;
        unite = m[i].unite;
        if (m[i].variance > 0) taylor.ajoute(std::log10(m[i].moyenne), std::log10(m[i].variance));
        iwao.ajoute(m[i].moyenne, m[i].moyenne + m[i].variance / m[i].moyenne - 1);
    }
    e.taylor.fichiers = taylor.n;
    e.iwao.fichiers = iwao.n;
    double pente, origine, r2, erreur;
    if (taylor.n >= fichiers_min && moindres_carres(taylor, pente, origine, r2, erreur)) {
        e.taylor.b = pente;
        e.taylor.log10_a = origine;
        e.taylor.a = std::pow(10.0, origine);
        e.taylor.r2 = r2;
        const boost::math::students_t_distribution<double, sans_exception> t(taylor.n - 2);
        const double q = quantile(t, 0.975);
        if (std::isfinite(q) && std::isfinite(erreur)) {
            e.taylor.b_bas = pente - q * erreur;
            e.taylor.b_haut = pente + q * erreur;
        }
    }
    if (iwao.n >= fichiers_min && moindres_carres(iwao, pente, origine, r2, erreur)) {
        e.iwao.beta = pente;
        e.iwao.alpha = origine;
        e.iwao.r2 = r2;
    }
}
