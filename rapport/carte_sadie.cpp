/*
 * Maps the ν index over a survey by handing callbacks to the shared map drawing. Both entry points
 * first have `contenu` fill the one static table that links cells to units; the drawing then calls
 * back for colours, labels, outlines and the legend. Each map overwrites that table, which points
 * to the survey and the results, so maps are drawn one at a time and both must live until the
 * drawing returns.
 */
#include "rapport/carte_sadie.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "rapport/carte.h"

namespace {

// Blue to red through white (ColorBrewer's RdBu, 7 classes): the two
// sides read apart, and so does the middle.
constexpr double ancres[][3] = {
    {0.129, 0.400, 0.675}, {0.404, 0.663, 0.812}, {0.820, 0.898, 0.941}, {0.969, 0.969, 0.969},
    {0.992, 0.859, 0.780}, {0.937, 0.541, 0.384}, {0.698, 0.094, 0.169},
};
constexpr int nombre_ancres = sizeof ancres / sizeof ancres[0];

struct carte_nu {
    const releve* r;
    const resultats_sadie* s;
    double limite;
    int16_t unite[releve_lignes_max][releve_colonnes_max];  // cell → unit, −1 for none
};
carte_nu carte;

double nu_de(const void* d, int ligne, int colonne) {
    const auto& k = *static_cast<const carte_nu*>(d);
    const int u = k.unite[ligne][colonne];
    // A cell without a unit reads as ν = 0, the pale middle of the scale.
    return u < 0 ? 0 : k.s->nu[static_cast<std::size_t>(u)];
}

void couleur(const void* d, int ligne, int colonne, double rvb[3]) {
    couleur_nu(nu_de(d, ligne, colonne), static_cast<const carte_nu*>(d)->limite, rvb);
}

// ν to one decimal, with a comma and a true minus sign.
void etiquette(const void* d, int ligne, int colonne, char* t, std::size_t place) {
    const double nu = nu_de(d, ligne, colonne);
    // The sign is written apart, and only below −0.05: −1.52 gives "−1,5", while −0.04 gives "0,0"
    // rather than a negative zero.
    std::snprintf(t, place, "%s%.1f", nu < -0.05 ? "−" : "", std::fabs(nu));
    for (char* c = t; *c != '\0'; ++c)
        if (*c == '.') *c = ',';
}

bool marquee(const void* d, int ligne, int colonne) {
    const double nu = nu_de(d, ligne, colonne);
    return nu > sadie_seuil_tache || nu < sadie_seuil_trouee;
}

// From +limite at the top to −limite at the bottom, the thresholds drawn
// across it and named.
void legende(cairo_t* cr, const void* d, double x, double y0, double h) {
    const double limite = static_cast<const carte_nu*>(d)->limite;
    constexpr double large = largeur_barre_legende;
    dessine_barre_legende(
        cr, x, y0, h,
        [](int i, int tranches, const void* donnees, double c[3]) {
            // `donnees` is here the limit itself, not the table; each slice takes the ν at its
            // centre.
            const double l = *static_cast<const double*>(donnees);
            couleur_nu(l * (1 - 2 * (i + 0.5) / tranches), l, c);
        },
        &limite);
    // +limite lands on y0 and −limite on y0 + h: with a limit of 2, ν = 1.5 stands an eighth of h
    // down.
    auto hauteur = [&](double nu) { return y0 + h * (limite - nu) / (2 * limite); };
    cairo_set_font_size(cr, 12);
    char t[32];
    for (double v : {limite, 0.0, -limite}) {
        const double y = hauteur(v);
        cairo_move_to(cr, x + large, y);
        cairo_line_to(cr, x + large + 5, y);
        cairo_stroke(cr);
        std::snprintf(t, sizeof t, "%s%.1f", v < 0 ? "−" : "", std::fabs(v));
        for (char* c = t; *c != '\0'; ++c)
            if (*c == '.') *c = ',';
        cairo_move_to(cr, x + large + 8, y + 4);
        cairo_show_text(cr, t);
    }
    cairo_set_line_width(cr, 2.5);
    for (const auto& [seuil, nom] : {std::pair{sadie_seuil_tache, "tache 1,5"}, std::pair{sadie_seuil_trouee, "trouée −1,5"}}) {
        const double y = hauteur(seuil);
        cairo_move_to(cr, x - 4, y);
        cairo_line_to(cr, x + large + 4, y);
        cairo_stroke(cr);
        cairo_move_to(cr, x + large + 8, y + 4);
        cairo_show_text(cr, nom);
    }
    cairo_move_to(cr, x - 6, y0 - 12);
    cairo_show_text(cr, "indice ν");
}

contenu_carte contenu(const releve& r, const resultats_sadie& s) {
    carte.r = &r;
    carte.s = &s;
    carte.limite = limite_nu(s);
    // Only the survey's own rectangle is reset; cells beyond it may keep a former map's units, but
    // the drawing does not ask for them.
    for (int l = 0; l < r.lignes; ++l) std::fill(carte.unite[l], carte.unite[l] + r.colonnes, int16_t{-1});
    for (int u = 0; u < s.unites; ++u)
        carte.unite[s.ligne[static_cast<std::size_t>(u)] - 1][s.colonne[static_cast<std::size_t>(u)] - 1] =
            static_cast<int16_t>(u);
    return {couleur, etiquette, marquee, legende, "SADIE : indice d'agrégation ν", &carte};
}

}  // namespace

void couleur_nu(double nu, double limite, double rvb[3]) {
    // With a limit of 2, ν = 1.5 gives t = 0.875 and p = 5.25: a quarter of the way from colour 5
    // to colour 6, counted from 0. Capping i keeps i + 1 inside the table at t = 1.
    const double t = std::fmin(1, std::fmax(0, (nu / limite + 1) / 2));
    const double p = t * (nombre_ancres - 1);
    const int i = std::min(static_cast<int>(p), nombre_ancres - 2);
    const double f = p - i;
    for (int k = 0; k < 3; ++k) rvb[k] = ancres[i][k] + f * (ancres[i + 1][k] - ancres[i][k]);
}

double limite_nu(const resultats_sadie& s) {
    double l = 2;
    for (int u = 0; u < s.unites; ++u) l = std::max(l, std::fabs(s.nu[static_cast<std::size_t>(u)]));
    // Rounded up to a half: 2.3 gives 2.5. Starting from 2 keeps the divisor of the scale above 0
    // when every ν is 0.
    return std::ceil(l * 2) / 2;
}

std::string nom_carte_sadie(const char* carte) {
    std::string nom = carte;
    const std::size_t barre = nom.rfind('/'), point = nom.rfind('.');
    // A dot before the last slash belongs to a directory: "a.b/carte" becomes "a.b/carte-sadie",
    // and "carte.svg" becomes "carte-sadie.svg".
    const std::size_t ici = point == std::string::npos || (barre != std::string::npos && point < barre) ? nom.size() : point;
    nom.insert(ici, "-sadie");
    return nom;
}

bool dessine_carte_sadie(const char* nom, format_image format, const char* titre, const releve& r,
                         const resultats_sadie& s, const char** raison) {
    return dessine_carte_contenu(nom, format, titre, r, contenu(r, s), raison);
}

bool dessine_carte_sadie_memoire(format_image format, const char* titre, const releve& r, const resultats_sadie& s,
                                 std::string& sortie) {
    return dessine_carte_contenu_memoire(format, titre, r, contenu(r, s), sortie);
}
