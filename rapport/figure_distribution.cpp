#include "rapport/figure_distribution.h"

#include <cmath>

#include "rapport/graphique.h"
#include "rapport/sortie.h"

namespace {

// In the units of the viewBox, which the page shows at one CSS pixel each
// on a narrow screen: its 12-unit texts stay 12 px tall there.
constexpr int largeur = 360, hauteur = 254;
constexpr int gauche = 46, droite = 8, haut = 48, bas = 42;
constexpr int x_axe = gauche, y_axe = hauteur - bas, l = largeur - gauche - droite, h = hauteur - haut - bas;

// A bar's or a point's coordinate, one decimal: enough at this size, and
// a long distribution stays a short path.
void coordonnee(std::FILE* f, double v) { std::fprintf(f, "%.1f", std::round(v * 10) / 10); }

// An expected distribution: a line through its points, marked by its
// own shape (a dot, a square) so that the two read apart without colour.
struct style_courbe {
    const char* couleur;
    const char* tirets;  // stroke-dasharray, or ""
    bool carre;
};
constexpr style_courbe poisson_style{"#cc261a", "", false}, binomiale_style{"#1f7a3a", "5 3", true};

void marque(std::FILE* f, const style_courbe& st, double x, double y) {
    if (st.carre) {
        std::fputs("<rect width=\"5\" height=\"5\" x=\"", f);
        coordonnee(f, x - 2.5);
        std::fputs("\" y=\"", f);
        coordonnee(f, y - 2.5);
    } else {
        std::fputs("<circle r=\"2.5\" cx=\"", f);
        coordonnee(f, x);
        std::fputs("\" cy=\"", f);
        coordonnee(f, y);
    }
    std::fputs("\"/>", f);
}

template <typename Y>
void ecrit_courbe(std::FILE* f, const double* attendus, int valeurs, double colonne, Y y_de, const style_courbe& st) {
    std::fprintf(f, "<polyline fill=\"none\" stroke=\"%s\" stroke-width=\"1.5\"", st.couleur);
    if (*st.tirets != '\0') std::fprintf(f, " stroke-dasharray=\"%s\"", st.tirets);
    std::fputs(" points=\"", f);
    for (int v = 0; v < valeurs; ++v) {
        if (v > 0) std::fputc(' ', f);
        coordonnee(f, x_axe + (v + 0.5) * colonne);
        std::fputc(',', f);
        coordonnee(f, y_de(attendus[v]));
    }
    std::fputs("\"/>\n", f);
    // Points only where they stay apart.
    if (colonne < 6) return;
    std::fprintf(f, "<g fill=\"%s\">", st.couleur);
    for (int v = 0; v < valeurs; ++v) marque(f, st, x_axe + (v + 0.5) * colonne, y_de(attendus[v]));
    std::fputs("</g>\n", f);
}

// One line of the legend, at the height y of its text.
void legende(std::FILE* f, const style_courbe& st, int y, const char* texte) {
    std::fprintf(f, "<path d=\"M%d %dh12\" stroke=\"%s\" stroke-width=\"1.5\"%s%s%s/><g fill=\"%s\">", x_axe,
                 y - 4, st.couleur, *st.tirets ? " stroke-dasharray=\"" : "", st.tirets, *st.tirets ? "\"" : "",
                 st.couleur);
    marque(f, st, x_axe + 6, y - 4);
    std::fprintf(f, "</g><text x=\"%d\" y=\"%d\">%s</text>\n", x_axe + 17, y, texte);
}

}  // namespace

void ecrit_figure_distribution(std::FILE* f, const releve& r, const statistiques& s) {
    const bool poisson = s.moyenne && *s.moyenne > 0, binomiale = poisson && s.k_vraisemblance;
    const int valeurs = r.plus_grand + 1;
    double plus_haut = 1;
    for (int v = 0; v < valeurs; ++v) {
        plus_haut = std::fmax(plus_haut, r.effectifs[static_cast<std::size_t>(v)]);
        if (poisson) plus_haut = std::fmax(plus_haut, s.attendus[static_cast<std::size_t>(v)]);
        if (binomiale) plus_haut = std::fmax(plus_haut, s.attendus_binomiale[static_cast<std::size_t>(v)]);
    }
    const double pas_y = pas_rond(plus_haut, 6);
    plus_haut = std::ceil(plus_haut / pas_y) * pas_y;
    const double colonne = static_cast<double>(l) / valeurs;
    auto y_de = [&](double n) { return y_axe - n / plus_haut * h; };

    std::fprintf(f,
                 "<svg class=\"distribution\" role=\"img\" aria-label=\"Distribution observée et attendue\" "
                 "viewBox=\"0 0 %d %d\" xmlns=\"http://www.w3.org/2000/svg\">\n",
                 largeur, hauteur);
    // Observed: one path of every bar, drawn first so that the axes and
    // the expected curve stand over it.
    std::fputs("<path fill=\"#8cb3e6\" d=\"", f);
    for (int v = 0; v < valeurs; ++v) {
        const int n = r.effectifs[static_cast<std::size_t>(v)];
        if (n <= 0) continue;
        std::fputc('M', f);
        coordonnee(f, x_axe + v * colonne + colonne * 0.15);
        std::fputc(' ', f);
        coordonnee(f, y_de(n));
        std::fputc('h', f);
        coordonnee(f, colonne * 0.7);
        std::fputs("V", f);
        std::fprintf(f, "%d", y_axe);
        std::fputs("h", f);
        coordonnee(f, -colonne * 0.7);
        std::fputc('z', f);
    }
    std::fputs("\"/>\n", f);
    if (poisson) ecrit_courbe(f, s.attendus.data(), valeurs, colonne, y_de, poisson_style);
    if (binomiale) ecrit_courbe(f, s.attendus_binomiale.data(), valeurs, colonne, y_de, binomiale_style);

    // Axes, ticks and their labels.
    std::fprintf(f, "<path fill=\"none\" stroke=\"#000\" d=\"M%d %dV%dH%d", x_axe, haut - 6, y_axe, x_axe + l);
    for (double n = 0; n <= plus_haut + pas_y / 2; n += pas_y) {
        std::fprintf(f, "M%d ", x_axe - 4);
        coordonnee(f, y_de(n));
        std::fputs("h4", f);
    }
    const int saut = valeurs <= 24 ? 1 : static_cast<int>(pas_rond(valeurs, 12));
    for (int v = 0; v < valeurs; v += saut) {
        std::fputc('M', f);
        coordonnee(f, x_axe + (v + 0.5) * colonne);
        std::fprintf(f, " %dv4", y_axe);
    }
    std::fputs("\"/>\n<g text-anchor=\"end\">", f);
    for (double n = 0; n <= plus_haut + pas_y / 2; n += pas_y) {
        std::fprintf(f, "<text x=\"%d\" y=\"", x_axe - 6);
        coordonnee(f, y_de(n) + 4);
        std::fprintf(f, "\">%s</text>", fr(n));
    }
    std::fputs("</g>\n<g text-anchor=\"middle\">", f);
    for (int v = 0; v < valeurs; v += saut) {
        std::fputs("<text x=\"", f);
        coordonnee(f, x_axe + (v + 0.5) * colonne);
        // The last expected number holds the whole tail.
        std::fprintf(f, "\" y=\"%d\">%d%s</text>", y_axe + 16, v, v == r.plus_grand && v > 0 && poisson ? "+" : "");
    }
    std::fprintf(f,
                 "<text x=\"%d\" y=\"%d\">Nombre d'objets par cercle</text>"
                 "<text transform=\"translate(12 %d) rotate(-90)\">Nombre de cercles</text></g>\n",
                 x_axe + l / 2, hauteur - 6, haut + h / 2);

    // Legend, above the plot.
    std::fprintf(f,
                 "<rect x=\"%d\" y=\"6\" width=\"12\" height=\"9\" fill=\"#8cb3e6\"/>"
                 "<text x=\"%d\" y=\"15\">observés (n = %lld)</text>\n",
                 x_axe, x_axe + 17, static_cast<long long>(s.n));
    char t[96];
    if (poisson) {
        std::snprintf(t, sizeof t, "attendus, loi de Poisson (m = %s)", fr(*s.moyenne));
        legende(f, poisson_style, 28, t);
    }
    if (binomiale) {
        std::snprintf(t, sizeof t, "attendus, binomiale négative (k = %s)", fr(*s.k_vraisemblance));
        legende(f, binomiale_style, 41, t);
    }
    std::fputs("</svg>\n", f);
}
