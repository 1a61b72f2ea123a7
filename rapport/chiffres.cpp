#include "rapport/chiffres.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

chiffre nombre(double v, int chiffres, char decimale) {
    // to_chars writes what printf's %.*g does, byte for byte, without its
    // format parsing and locale: a CSV of 2,000 surveys writes 80,000 numbers.
    // Any double at 17 figures fits; on a failure fin is the buffer's last byte.
    chiffre c;
    *std::to_chars(c.t_.data(), c.t_.data() + c.t_.size() - 1, v, std::chars_format::general, chiffres).ptr = '\0';
    for (char& o : c.t_)
        if (o == '.') o = decimale;
    return c;
}

chiffre mot(std::string_view m) {
    chiffre c;
    m.copy(c.t_.data(), std::min(m.size(), c.t_.size() - 1));
    return c;
}

namespace {

// The digits of a whole number, parted by thousands: "12 345".
void milliers(std::string& t, const char* chiffres) {
    const std::size_t n = std::strlen(chiffres);
    for (std::size_t i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0) t += espace_fine;
        t += chiffres[i];
    }
}

// v ≥ 0 with `decimales` decimals.
void fixe(std::string& t, double v, int decimales) {
    // The smallest double's 324 decimals fit.
    char brut[400];
    *std::to_chars(brut, brut + sizeof brut - 1, v, std::chars_format::fixed, decimales).ptr = '\0';
    char* point = std::strchr(brut, '.');
    if (point != nullptr) *point = '\0';
    milliers(t, brut);
    if (point != nullptr) {
        t += ',';
        t += point + 1;
    }
}

// Decimals that show `chiffres` significant figures of v > 0 (3: none
// from 100 on).
int decimales_significatives(double v, int chiffres) {
    const int exposant = static_cast<int>(std::floor(std::log10(v)));
    return std::max(0, chiffres - 1 - exposant);
}

// The same once v is rounded to them: 9,996 to three figures is 10,0,
// one decimal fewer than 9,996 itself asks.
int decimales_arrondies(double v, int chiffres) {
    const int d = decimales_significatives(v, chiffres);
    const double echelle = std::pow(10.0, d), arrondie = std::round(v * echelle) / echelle;
    return arrondie > 0 ? std::min(d, decimales_significatives(arrondie, chiffres)) : d;
}

}  // namespace

chiffre lecture(double v, arrondi a, bool page) {
    if (!std::isfinite(v)) return mot(non_calculable);
    std::string t;
    const double absolu = std::fabs(v);
    auto signe = [&](double arrondie) {
        if (arrondie != 0 && v < 0) t += page ? "\u2212" : "-";
    };
    switch (a) {
        case arrondi::entier:
        case arrondi::khi2: {
            const int decimales = a == arrondi::khi2 ? 1 : 0;
            const double echelle = decimales == 1 ? 10 : 1;
            signe(std::round(absolu * echelle));
            fixe(t, absolu, decimales);
            break;
        }
        case arrondi::mesure: {
            // From 1 000 on, whole (999,7 too, which rounds to 1 000).
            const int decimales = absolu >= 999.5 || absolu == 0 ? 0 : decimales_arrondies(absolu, 3);
            signe(std::round(absolu * std::pow(10.0, decimales)));
            fixe(t, absolu, decimales);
            break;
        }
        case arrondi::p:
            if (v < 0.0001) {  // never 0: a probability is never proven nil
                t = "< 0,0001";
                break;
            }
            if (std::round(v * 100) >= 100) {
                t = "1";
                break;
            }
            fixe(t, v, decimales_arrondies(v, 2));
            break;
        case arrondi::attendu:
            if (absolu < 0.01) {
                t = "< 0,01";
                break;
            }
            signe(std::round(absolu * 100));
            fixe(t, absolu, 2);
            break;
    }
    return mot(t);
}

chiffre egalite_p(const std::optional<double>& p, bool page) {
    const chiffre c = page ? fr_page(p, arrondi::p) : fr(p, arrondi::p);
    const bool inferieur = c.c_str()[0] == '<' || c.c_str()[0] == '&';
    return mot((inferieur ? "" : "= ") + std::string(c.c_str()));
}

chiffre fr(double v, arrondi a) { return lecture(v, a, false); }
chiffre fr(const std::optional<double>& v, arrondi a) { return v ? fr(*v, a) : mot(non_calculable); }
chiffre fr_page(double v, arrondi a) {
    const chiffre c = lecture(v, a, true);
    if (c.c_str()[0] != '<') return c;
    return mot("&lt;" + std::string(c.c_str() + 1));
}
chiffre fr_page(const std::optional<double>& v, arrondi a) { return v ? fr_page(*v, a) : mot(non_calculable); }
