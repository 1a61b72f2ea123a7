#include "rapport/figure_distribution.h"

#include <cmath>

#include "rapport/graphique.h"
#include "rapport/sortie.h"

namespace {

// In the units of the viewBox, which the page shows at one CSS pixel each
// on a narrow screen: its 12-unit texts stay 12 px tall there.
constexpr int largeur = 360, hauteur = 240;
constexpr int gauche = 46, droite = 8, haut = 34, bas = 42;
constexpr int x_axe = gauche, y_axe = hauteur - bas, l = largeur - gauche - droite, h = hauteur - haut - bas;

// A bar's or a point's coordinate, one decimal: enough at this size, and
// a long distribution stays a short path.
void coordonnee(std::FILE* f, double v) { std::fprintf(f, "%.1f", std::round(v * 10) / 10); }

}  // namespace

void ecrit_figure_distribution(std::FILE* f, const releve& r, const statistiques& s) {
    const bool poisson = s.moyenne && *s.moyenne > 0;
    const int valeurs = r.plus_grand + 1;
    double plus_haut = 1;
    for (int v = 0; v < valeurs; ++v) {
        plus_haut = std::fmax(plus_haut, r.effectifs[static_cast<std::size_t>(v)]);
        if (poisson) plus_haut = std::fmax(plus_haut, s.attendus[static_cast<std::size_t>(v)]);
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
    if (poisson) {
        std::fputs("<polyline fill=\"none\" stroke=\"#cc261a\" stroke-width=\"1.5\" points=\"", f);
        for (int v = 0; v < valeurs; ++v) {
            if (v > 0) std::fputc(' ', f);
            coordonnee(f, x_axe + (v + 0.5) * colonne);
            std::fputc(',', f);
            coordonnee(f, y_de(s.attendus[static_cast<std::size_t>(v)]));
        }
        std::fputs("\"/>\n", f);
        // Points only where they stay apart.
        if (colonne >= 6) {
            std::fputs("<g fill=\"#cc261a\">", f);
            for (int v = 0; v < valeurs; ++v) {
                std::fputs("<circle r=\"2.5\" cx=\"", f);
                coordonnee(f, x_axe + (v + 0.5) * colonne);
                std::fputs("\" cy=\"", f);
                coordonnee(f, y_de(s.attendus[static_cast<std::size_t>(v)]));
                std::fputs("\"/>", f);
            }
            std::fputs("</g>\n", f);
        }
    }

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
    if (poisson)
        std::fprintf(f,
                     "<circle cx=\"%d\" cy=\"24\" r=\"2.5\" fill=\"#cc261a\"/>"
                     "<path d=\"M%d 24h12\" stroke=\"#cc261a\" stroke-width=\"1.5\"/>"
                     "<text x=\"%d\" y=\"28\">attendus, loi de Poisson (m = %s)</text>\n",
                     x_axe + 6, x_axe, x_axe + 17, fr(*s.moyenne));
    std::fputs("</svg>\n", f);
}
