#include "rapport/figure_distribution.h"

#include <cmath>

#include "rapport/graphique.h"
#include "rapport/chiffres.h"

namespace {

// In the units of the viewBox, which the page shows at one CSS pixel each
// on a narrow screen: its 12-unit texts stay 12 px tall there.
constexpr int largeur = 360, hauteur = 254;
constexpr int gauche = 46, droite = 8, haut = 48, bas = 42;
constexpr int x_axe = gauche, y_axe = hauteur - bas, l = largeur - gauche - droite, h = hauteur - haut - bas;

// A coordinate to the unit, a third of a CSS pixel at most on the
// widest screen: a page of a thousand surveys holds a thousand of these
// pictures.
void coordonnee(std::FILE* f, double v) { std::fprintf(f, "%ld", std::lround(v)); }

// An expected distribution: a line through its points, marked by its
// own shape (a dot, a square) so that the two read apart without colour.
struct style_courbe {
    char lettre;         // of its marker's id
    const char* couleur;
    const char* tirets;  // stroke-dasharray, or ""
    bool carre;
};
constexpr style_courbe poisson_style{'p', "#cc261a", "", false}, binomiale_style{'b', "#1f7a3a", "5 3", true};

// The marker, once a picture; its id is the file's (f3-p), unique in the page.
void definit_marque(std::FILE* f, int rang, const style_courbe& st) {
    std::fprintf(f,
                 "<marker id=\"f%d-%c\" viewBox=\"-3 -3 6 6\" markerWidth=\"6\" markerHeight=\"6\" "
                 "markerUnits=\"userSpaceOnUse\" fill=\"%s\">%s</marker>",
                 rang, st.lettre, st.couleur,
                 st.carre ? "<rect x=\"-2.5\" y=\"-2.5\" width=\"5\" height=\"5\"/>" : "<circle r=\"2.5\"/>");
}

template <typename Y>
void ecrit_courbe(std::FILE* f, int rang, const double* attendus, int valeurs, double colonne, Y y_de,
                  const style_courbe& st) {
    std::fprintf(f, "<polyline fill=\"none\" stroke=\"%s\" stroke-width=\"1.5\"", st.couleur);
    if (*st.tirets != '\0') std::fprintf(f, " stroke-dasharray=\"%s\"", st.tirets);
    // Marks only where they stay apart.
    if (colonne >= 6) std::fprintf(f, " style=\"marker:url(#f%d-%c)\"", rang, st.lettre);
    std::fputs(" points=\"", f);
    for (int v = 0; v < valeurs; ++v) {
        if (v > 0) std::fputc(' ', f);
        coordonnee(f, x_axe + (v + 0.5) * colonne);
        std::fputc(',', f);
        coordonnee(f, y_de(attendus[v]));
    }
    std::fputs("\"/>\n", f);
}

// One line of the legend, at the height y of its text: a bit of the line
// with its mark in the middle.
void legende(std::FILE* f, int rang, const style_courbe& st, int y, const char* texte) {
    std::fprintf(f, "<polyline fill=\"none\" stroke=\"%s\" stroke-width=\"1.5\" style=\"marker-mid:url(#f%d-%c)\"",
                 st.couleur, rang, st.lettre);
    if (*st.tirets != '\0') std::fputs(" stroke-dasharray=\"4 2\"", f);
    std::fprintf(f, " points=\"%d,%d %d,%d %d,%d\"/><text x=\"%d\" y=\"%d\">%s</text>\n", x_axe, y - 4, x_axe + 6,
                 y - 4, x_axe + 12, y - 4, x_axe + 17, y, texte);
}

}  // namespace

void ecrit_figure_distribution(std::FILE* f, int rang, const releve& r, const statistiques& s) {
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
                 "viewBox=\"0 0 %d %d\" xmlns=\"http://www.w3.org/2000/svg\">\n<defs>",
                 largeur, hauteur);
    definit_marque(f, rang, poisson_style);
    definit_marque(f, rang, binomiale_style);
    std::fputs("</defs>\n", f);
    // Observed: each bar a stroke as wide as the bar, all in one path, drawn
    // first so that the axes and the expected curves stand over it.
    std::fprintf(f, "<path stroke=\"#8cb3e6\" stroke-width=\"%.1f", colonne * 0.7);
    std::fputs("\" d=\"", f);
    for (int v = 0; v < valeurs; ++v) {
        const int n = r.effectifs[static_cast<std::size_t>(v)];
        if (n <= 0) continue;
        std::fputc('M', f);
        coordonnee(f, x_axe + (v + 0.5) * colonne);
        std::fprintf(f, " %dV", y_axe);
        coordonnee(f, y_de(n));
    }
    std::fputs("\"/>\n", f);
    if (poisson) ecrit_courbe(f, rang, s.attendus.data(), valeurs, colonne, y_de, poisson_style);
    if (binomiale) ecrit_courbe(f, rang, s.attendus_binomiale.data(), valeurs, colonne, y_de, binomiale_style);

    // Axes, ticks and their labels: about six on each axis.
    std::fprintf(f, "<path fill=\"none\" stroke=\"#000\" d=\"M%d %dV%dH%d", x_axe, haut - 6, y_axe, x_axe + l);
    for (double n = pas_y; n <= plus_haut + pas_y / 2; n += pas_y) {
        std::fprintf(f, "M%d ", x_axe - 4);
        coordonnee(f, y_de(n));
        std::fputs("h4", f);
    }
    const int saut = valeurs <= 12 ? 1 : static_cast<int>(pas_rond(valeurs, 8));
    for (int v = 0; v < valeurs; v += saut) {
        std::fputc('M', f);
        coordonnee(f, x_axe + (v + 0.5) * colonne);
        std::fprintf(f, " %dv4", y_axe);
    }
    std::fputs("\"/>\n<g text-anchor=\"end\">", f);
    for (double n = 0; n <= plus_haut + pas_y / 2; n += pas_y) {
        std::fprintf(f, "<text x=\"%d\" y=\"", x_axe - 6);
        coordonnee(f, y_de(n) + 4);
        std::fprintf(f, "\">%s</text>", fr(n).c_str());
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
                 "<path d=\"M%d 10h12\" stroke=\"#8cb3e6\" stroke-width=\"9\"/>"
                 "<text x=\"%d\" y=\"15\">observés (n = %s)</text>\n",
                 x_axe, x_axe + 17, fr_page(static_cast<double>(s.n), arrondi::entier).c_str());
    char t[96];
    if (poisson) {
        std::snprintf(t, sizeof t, "attendus, loi de Poisson (m = %s)", fr(*s.moyenne).c_str());
        legende(f, rang, poisson_style, 28, t);
    }
    if (binomiale) {
        std::snprintf(t, sizeof t, "attendus, binomiale négative (k = %s)", fr(*s.k_vraisemblance).c_str());
        legende(f, rang, binomiale_style, 41, t);
    }
    std::fputs("</svg>\n", f);
}
