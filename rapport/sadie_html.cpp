#include "rapport/sadie_html.h"

#include <string>

#include "rapport/carte_sadie.h"
#include "rapport/sortie.h"
#include "rapport/sortie_sadie.h"

namespace {

constexpr int cellules_carte_sadie_svg = 2500;

void ligne(std::FILE* f, const char* libelle, const std::optional<double>& v, const std::optional<double>& p = {},
           bool avec_p = false) {
    std::fprintf(f, "<tr><th scope=\"row\">%s</th><td class=\"nb%s\">%s</td>", libelle, v ? "" : " nc", fr(v));
    if (avec_p)
        std::fprintf(f, "<td class=\"nb%s\">P = %s</td>", p ? "" : " nc", fr(p));
    else
        std::fputs("<td></td>", f);
    std::fputs("</tr>\n", f);
}

}  // namespace

void ecrit_sadie_html(std::FILE* f, glyphes_page& glyphes, int rang, const char* nom, const releve& r,
                      const resultats_sadie& s) {
    if (!s.demande) return;
    std::fprintf(f,
                 "<h3>SADIE : distance à la régularité</h3>\n<p>%d randomisations, graine du fichier %llu ; %d unités "
                 "à leur centre.</p>\n",
                 s.randomisations, static_cast<unsigned long long>(s.graine), s.unites);
    if (s.raison != raison_sadie::aucune) {
        std::fprintf(f, "<ul class=\"alertes\"><li>Attention : SADIE non calculable, %s.</li></ul>\n",
                     texte_raison_sadie(s.raison));
        return;
    }
    std::fputs("<div class=\"defile\"><table class=\"sadie\">\n<tbody>\n", f);
    ligne(f, "Distance à la régularité D", s.d);
    ligne(f, "Moyenne sur les randomisations E<sub>a</sub>", s.e_a);
    ligne(f, "Indice d'agrégation I<sub>a</sub> = D/E<sub>a</sub>", s.i_a, s.p_a, true);
    ligne(f, "Indice moyen des donneurs v̄<sub>i</sub>", s.v_i, s.p_v_i, true);
    ligne(f, "Indice moyen des receveurs v̄<sub>j</sub>", s.v_j, s.p_v_j, true);
    std::fputs("</tbody></table></div>\n", f);
    std::fprintf(f, "<p>%d tache%s (ν &gt; 1,5), %d trouée%s (ν &lt; −1,5).</p>\n", s.taches, s.taches > 1 ? "s" : "",
                 s.trouees, s.trouees > 1 ? "s" : "");
    std::fputs("<figure class=\"carte\">\n", f);
    // Past the count map's limit for SVG (some 300 bytes a cell), cairo's
    // PNG of the picture: its size does not grow with the cells.
    const bool en_png = r.lignes * r.colonnes > cellules_carte_sadie_svg;
    std::string image;
    if (dessine_carte_sadie_memoire(en_png ? format_image::png : format_image::svg, nom, r, s, image)) {
        char prefixe[32];
        std::snprintf(prefixe, sizeof prefixe, "f%d-s", rang);
        if (en_png) {
            std::fputs("<img class=\"image\" alt=\"Carte de l'indice d'agrégation ν\" src=\"data:image/png;base64,", f);
            ecrit_base64(f, image);
            std::fputs("\">\n", f);
        } else {
            ecrit_svg_en_ligne(f, image, prefixe,
                               "class=\"image carte\" role=\"img\" aria-label=\"Carte de l'indice d'agrégation ν\"",
                               glyphes);
        }
    } else {
        std::fputs("<p class=\"alertes\">Dessin de la carte impossible.</p>\n", f);
    }
    std::fputs(
        "<figcaption>Indice d'agrégation ν de chaque unité : en rouge les donneurs (ν &gt; 0), en bleu les "
        "receveurs (ν &lt; 0) ; cernées, les taches (ν &gt; 1,5) et les trouées (ν &lt; −1,5).</figcaption>\n"
        "</figure>\n",
        f);
}
